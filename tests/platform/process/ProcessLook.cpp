/*
 * Reads whole files for the tests and asks /proc whether a process has ended; a file that cannot
 * be opened reads as empty.
 */
#include "ProcessLook.h"

#include <fstream>
#include <sstream>

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return !(stat >> pidText >> name >> state) || state == "Z";
}
