#include "store/FolderContents.h"

#include "FileFind.h"
#include "FileOps.h"

void DeleteFolderContents(std::string folder)
{
    if (folder.empty())
        return;
    if (folder.back() != '/')
        folder += '/';
    for (const FoundFile& entry : FindFiles(folder, "*.*")) {
        const std::string path = folder + entry.name;
        if (entry.isDirectory) {
            DeleteFolderContents(path);
            RemoveFolder(path);
        } else {
            DeleteFile(path);
        }
    }
}
