#pragma once

#include <QString>

#include <string>

// Places in the program folder as the layers want them: the zip layer takes UTF-8 file-system
// names, the file and process layers cp1252 text.
QString ProgramFolder();
std::string ProgramFolderFsName();
// A name relative to the program folder, joined to it as a UTF-8 file-system name.
std::string FsPathInProgramFolder(const QString& relative);
