#pragma once

#include <string>
#include <vector>

// How a received program is run on Linux: a file that starts with the ELF magic or "#!" is made
// executable and runs itself; anything else is taken for an sh script and run by /bin/sh.
// Returns the program to start followed by its arguments; the program is a file-system name and
// goes over as it is.
std::vector<std::string> ProgramCommand(const std::string& program, const std::vector<std::string>& args);
