#pragma once

#include <string>

// Deletes everything inside folder and keeps the folder. Symbolic links are removed, never followed.
// What cannot be deleted stays; an empty path deletes nothing.
void DeleteFolderContents(std::string folder);
