#pragma once

#include <optional>
#include <string>

// File operations with Windows semantics on Linux. Paths are cp1252.

// mkdir of one level (its result ignored), then whether the path exists.
bool CreateFolder(const std::string& path);
// mkdir of one level; 0 when the path is a folder now, else the system's error number (ENOTDIR
// when something other than a folder has the name).
int MakeFolder(const std::string& path);
bool PathExists(const std::string& path);
// A folder, or a symbolic link to one.
bool IsDirectory(const std::string& path);
// The path itself is a symbolic link (whatever it points at, if anything).
bool IsSymbolicLink(const std::string& path);

// Moves a file; fails when the target exists (Linux rename() would replace it), unless the target
// is a copy of the source (IsCopyOf): that is the same page left in both places by an interrupted
// move, and the move is finished by removing the source. Across file systems the
// copy is written under a temporary name in the target's folder, flushed to disk and only then
// given its name, so the target name never shows a part of a file.
bool MoveNoReplace(const std::string& from, const std::string& to);
// The same move; 0 or the system's error number (EEXIST when the target exists, ENOSPC when a
// copy across file systems found no room).
int MoveNoReplaceError(const std::string& from, const std::string& to);
// Copies a file, as the move does; fails when the target exists.
bool CopyNoReplace(const std::string& from, const std::string& to);
// The same copy; 0 or the system's error number (EEXIST when the target exists).
int CopyNoReplaceError(const std::string& from, const std::string& to);
// The candidate is a regular file of its own holding exactly the original's bytes: neither a
// symbolic link (not followed) nor the original itself under another name (the same device and
// inode), either of which holds nothing once the original is gone.
bool IsCopyOf(const std::string& candidate, const std::string& original);
// Both names reach one file or folder on disk (the same device and inode), links followed.
bool IsSameFile(const std::string& a, const std::string& b);
// 0 when the path is a regular file this process can open for reading, else the system's error
// number (EINVAL for anything else under the name).
int RegularFileError(const std::string& path);
// The system's text for an error number, in English whatever the locale ("No space left on device").
std::string SystemErrorText(int error);

// A copy under way is written to a name starting with this, in the target's folder; a copy that
// was interrupted leaves such a file, which no page search ("*.tif") matches.
inline constexpr const char* kPartialCopyPrefix = ".partial-";

// A read-only, close-on-exec handle on a regular file (a file-system name), or -1. The open never
// blocks: a named pipe or a device under a file's name is refused like a missing file.
int OpenRegularFile(const std::string& fsPath);

bool DeleteFile(const std::string& path);
// The same delete; 0 or the system's error number.
int DeleteFileError(const std::string& path);
bool RemoveFolder(const std::string& path);

// The whole content of a regular file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& content);

// The same operations on file-system names, taken as they are (Remote_Vantry holds its paths in
// that form, so a name the code page cannot write still reaches its file).
bool DeleteFsFile(const std::string& fsPath);
bool RemoveFsFolder(const std::string& fsPath);
bool ReadWholeFsFile(const std::string& fsPath, std::string& content);
// A regular file, or a symbolic link to one.
bool IsRegularFsFile(const std::string& fsPath);
// Where the file open on fd lies now, every link resolved (a file-system name); none when no name
// leads to that file any more.
std::optional<std::string> FsPathOfOpenFile(int fd);
// Both names are regular files holding the same bytes.
bool SameFsFileContent(const std::string& fsA, const std::string& fsB);
// Removes a file, or a folder with everything in it; a symbolic link is removed itself, never
// followed. True when nothing of that name is left.
bool RemoveFsTree(const std::string& fsPath);
