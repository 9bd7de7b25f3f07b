#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// One program started by us: run in a given folder with stdin from /dev/null and none of our
// descriptors beyond stdout and stderr, polled rather than waited for.
class ChildProcess {
public:
    enum class Grouping {
        OwnGroup,    // a process group of its own, so everything it starts can be ended with it
        NewSession,  // detached: it outlives us (the update hand-over)
    };

    ChildProcess() = default;
    // A child still running is left to run; it is never killed behind the caller's back.
    ~ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path; false when it could not be started.
    bool Start(const std::vector<std::string>& argv, const std::string& folder, Grouping grouping);

    // Reaps the child when it has ended. A child that cannot be asked about counts as ended.
    bool HasEnded();

    // Kills the child's whole process group (a shell's own children too) and reaps the child.
    void KillGroup();

    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};
