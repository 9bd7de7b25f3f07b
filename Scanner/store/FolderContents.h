#pragma once

#include <string>

// Deletes everything inside folder and keeps the folder. Symbolic links are removed, never followed;
// a folder that is itself a link is not emptied. What cannot be deleted stays; an empty path
// deletes nothing.
void DeleteFolderContents(std::string folder);
// Deletes folder with everything inside it; a folder that is a symbolic link loses only the link.
void DeleteFolder(const std::string& folder);
