#pragma once

#include <string>
#include <vector>

// How a received program is run on Linux: a file that starts with the ELF magic or "#!" is made
// executable and run itself; anything else is taken for an sh script and run by /bin/sh.
std::vector<std::string> ProgramCommand(const std::string& program, const std::vector<std::string>& args);
