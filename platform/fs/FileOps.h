#pragma once

#include <string>

// File operations with Windows semantics on Linux. Paths are cp1252.

// mkdir of one level (its result ignored), then whether the path exists.
bool CreateFolder(const std::string& path);
bool PathExists(const std::string& path);
// A folder, or a symbolic link to one.
bool IsDirectory(const std::string& path);
// The path itself is a symbolic link (whatever it points at, if anything).
bool IsSymbolicLink(const std::string& path);

// Moves a file; fails when the target exists (Linux rename() would replace it).
bool MoveNoReplace(const std::string& from, const std::string& to);
// Copies a file; fails when the target exists.
bool CopyNoReplace(const std::string& from, const std::string& to);

bool DeleteFile(const std::string& path);
bool RemoveFolder(const std::string& path);

// The whole content of a regular file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& content);
