#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program started by this one. The arguments go over as they are (no command line to quote);
// the child inherits the environment and only stdout and stderr: stdin is /dev/null and every
// other descriptor is closed in the child, whatever a library left open without close-on-exec.
// It is polled rather than waited for.
class ChildProcess {
public:
    enum class Grouping {
        Inherit,     // in our process group
        OwnGroup,    // a process group of its own, so everything it starts can be ended with it
        NewSession,  // detached: it outlives us and our terminal
    };

    // Starts program (a cp1252 path) with argv[0] = program followed by arguments (cp1252), in
    // workingFolder (cp1252). False when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingFolder, Grouping grouping = Grouping::Inherit);

    // Reaps the child when it has ended. A child that cannot be asked about counts as ended.
    bool HasEnded();

    // Kills the child's whole process group (a shell's own children too) and reaps the child.
    // Only for a child started with OwnGroup.
    void KillGroup();

    // The child's process id; 0 before a successful start and once it has been reaped.
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
};
