/*
 * Empties folder trees depth first, since a folder must be empty before it can be removed.
 */
#include "store/FolderContents.h"

#include "FileFind.h"
#include "FileOps.h"

void DeleteFolderContents(std::string folder)
{
    // An empty path must stop here: the slash added below would turn it into the root folder.
    if (folder.empty() || IsSymbolicLink(folder))
        return;
    if (folder.back() != '/')
        folder += '/';
    for (const FoundFile& entry : FindFiles(folder, "*.*")) {
        const std::string path = folder + entry.name;
        if (entry.isDirectory && !entry.isLink) {
            DeleteFolderContents(path);
            RemoveFolder(path);
        } else {
            DeleteFile(path);
        }
    }
}

void DeleteFolder(const std::string& folder)
{
    if (IsSymbolicLink(folder)) {
        DeleteFile(folder);
        return;
    }
    DeleteFolderContents(folder);
    RemoveFolder(folder);
}
