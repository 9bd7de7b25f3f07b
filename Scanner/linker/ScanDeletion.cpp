#include "linker/ScanDeletion.h"

#include "store/DocumentStore.h"
#include "FileOps.h"

bool DeleteScanWithBackup(const std::string& path)
{
    bool copied = false;
    std::string backup;
    if (path.find('/') != std::string::npos) {
        const std::string folder = FolderOf(path);
        if (CreateFolder(DeletedFolderPath(folder))) {
            backup = DeletedCopyPath(folder, FileNameOf(path));
            copied = CopyNoReplace(path, backup);
        }
    }
    if (DeleteFile(path))
        return true;
    if (copied)
        DeleteFile(backup);
    return false;
}
