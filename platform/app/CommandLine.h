#pragma once

#include <string>

// The text after the program name, as Windows hands it to a program: the arguments joined by
// single blanks, in cp1252.
std::string CommandLineText(int argc, char** argv);
