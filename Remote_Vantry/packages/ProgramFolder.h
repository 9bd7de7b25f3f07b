#pragma once

#include <QString>

#include <string>

// The program folder as the file system names it (its bytes, UTF-8): every path of the program
// is made from it and stays in that form down to the call that opens or starts it.
std::string ProgramFolderFsName();
// A name relative to the program folder, joined to it as a UTF-8 file-system name.
std::string FsPathInProgramFolder(const QString& relative);
