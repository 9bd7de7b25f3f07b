#pragma once

#include <QString>

#include <optional>
#include <string>

// The file a name of the listener's means in the program folder (UTF-8 path): the file of exactly
// that name, else the one file of the same folder whose name differs only in letter case, as the
// listener's Windows names it. Nothing for a name that leaves the folder, a folder, no file, or
// one of the program's own files.
std::optional<std::string> ProgramFilePath(const QString& name);
