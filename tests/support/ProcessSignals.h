#pragma once

#include <string>

#include <sys/types.h>

// Whether a status text in the form of /proc/<pid>/status (its SigIgn line is enough) shows the
// signal ignored.
bool StatusIgnoresSignal(const std::string& status, int signal);
// The same for a running process; false when it cannot be read.
bool ProcessIgnoresSignal(pid_t pid, int signal);
