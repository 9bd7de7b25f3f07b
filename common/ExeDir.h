#pragma once

#include <string>

// Folder of the running executable, without a trailing '/'.
std::string GetExeDir();

// Tests place the program folder elsewhere; an empty text restores the real one.
void SetExeDirOverride(const std::string& dir);

// The folder part of an executable path: everything before the last '/'.
std::string ExeDirOf(const std::string& exePath);
