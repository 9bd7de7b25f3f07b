/*
 * Reads the SigIgn mask out of a /proc status text; a file that cannot be read gives an empty text
 * and so false.
 */
#include "ProcessSignals.h"

#include <cstdint>
#include <fstream>
#include <sstream>

bool StatusIgnoresSignal(const std::string& status, int signal)
{
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("SigIgn:", 0) != 0)
            continue;
        // Signal n is bit n - 1: for SIGINT (2), mask 0x2 gives (2 >> 1) & 1 = 1.
        const uint64_t mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
    }
    return false;
}

bool ProcessIgnoresSignal(pid_t pid, int signal)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::ostringstream status;
    status << in.rdbuf();
    return StatusIgnoresSignal(status.str(), signal);
}
