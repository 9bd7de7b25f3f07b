#pragma once

#include <string>

// The running executable's file name (UTF-8), the title of message boxes and the profile's name.
std::string ExecutableName();
