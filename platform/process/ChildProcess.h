#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

// A program started by this one. The arguments go over as they are (no command line to quote);
// the child inherits the environment and only stdout and stderr (and a descriptor it is given):
// stdin is /dev/null and every other descriptor is closed in the child, whatever a library left
// open without close-on-exec.
// It is polled rather than waited for.
class ChildProcess {
public:
    enum class Grouping {
        Inherit,     // in our process group
        OwnGroup,    // a process group of its own, so everything it starts can be ended with it
        NewSession,  // detached: it outlives us and our terminal
    };

    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with argv[0] = program followed by arguments, in workingFolder. The program
    // and the folder are file-system names and the arguments argv's bytes, all passed as they
    // are. An inheritedFd of 0 or more is the child's descriptor 3 (the same open description).
    // False when it could not be started; the child started before, if any, is then still the one
    // this object polls and reaps.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingFolder, Grouping grouping = Grouping::Inherit, int inheritedFd = -1);

    // Reaps the child when it has ended. A child that cannot be asked about counts as ended.
    bool HasEnded();

    // From now on the child is reaped by the event loop as soon as it ends, whether or not
    // anyone polls it, so no ended child lingers as a zombie.
    void ReapWhenEnded();

    // Kills the child's whole process group (a shell's own children too) and reaps the child,
    // waiting kKilledProcessWait at most: a child that has not ended by then (blocked where a
    // kill cannot reach it) is left running, reaped by the event loop once it ends. Only for a
    // child started with OwnGroup.
    void KillGroup();

    // The child's process id; 0 before a successful start and once it has been reaped.
    pid_t Pid() const { return m_pid; }

private:
    void Reaped();

    pid_t m_pid = 0;
    // Readable once the child has ended (a pidfd), while the event loop watches for that.
    std::unique_ptr<QSocketNotifier> m_endWatch;
};
