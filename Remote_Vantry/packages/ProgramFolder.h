#pragma once

#include <QString>

#include <string>

// A name relative to the program folder (GetExeDirFsName), joined to it as a UTF-8 file-system
// name: every path of the program stays in that form down to the call that opens or starts it.
std::string FsPathInProgramFolder(const QString& relative);
