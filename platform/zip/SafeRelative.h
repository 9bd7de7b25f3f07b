#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one check for every name a peer hands us as a place in the program folder (a received
// archive's name, a zip entry, a milk file name): '\' becomes '/', and a name that is empty,
// starts with '/', names a drive ("C:"), holds a ".." component or a NUL byte is refused.
// Empty and "." components are dropped, so the result joins onto a folder without leaving it.
std::optional<std::string> safeRelative(std::string_view name);

// A name such as "./" that stands for the folder itself (tar-like zip writers begin with it):
// only "." and empty components, and not absolute.
bool NamesTheFolderItself(std::string_view name);
