#pragma once

#include <QString>

#include <string>

// Folder of the running executable, without a trailing '/', in the program's cp1252 text.
std::string GetExeDir();
// The same folder as wide text, for Remote_Vantry.
QString GetExeDirW();

// Tests place the program folder elsewhere (cp1252 text); an empty text restores the real one.
void SetExeDirOverride(const std::string& dir);

// The folder part of an executable path: everything before the last '/'.
std::string ExeDirOf(const std::string& exePath);
