#pragma once

#include <string>

// Folder of the running executable, without a trailing '/', in the program's cp1252 text.
std::string GetExeDir();
// The same folder as the file system names it (its bytes, UTF-8), for Remote_Vantry: a name the
// code page cannot write keeps its bytes here.
std::string GetExeDirFsName();

// Tests place the program folder elsewhere (a file-system name); an empty text restores the real one.
void SetExeDirOverride(const std::string& fsName);

// The folder part of an executable path: everything before the last '/'.
std::string ExeDirOf(const std::string& exePath);
