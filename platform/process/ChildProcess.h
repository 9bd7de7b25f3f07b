#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program started by this one. The arguments go over as they are (no command line to quote);
// the child inherits the environment and only the standard streams, since every descriptor the
// programs open is close-on-exec.
class ChildProcess {
public:
    // Starts program (a cp1252 path) with argv[0] = program followed by arguments, in
    // workingFolder (cp1252). False when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingFolder);

    // The child's process id; 0 before a successful start.
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
};
