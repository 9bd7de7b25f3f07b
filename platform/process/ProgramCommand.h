#pragma once

#include <string>
#include <vector>

// How a received program is run on Linux: a file that starts with the ELF magic or "#!" is made
// executable and runs itself; anything else is taken for an sh script and run by /bin/sh.
// Returns the program to start followed by its arguments (cp1252, like the path given).
std::vector<std::string> ProgramCommand(const std::string& program, const std::vector<std::string>& args);
