#include "linker/ScanDeletion.h"

#include "store/DocumentStore.h"
#include "FileOps.h"

#include <cerrno>

namespace {
// A folder holding this many other files of a page's name is taken as a fault, not searched on.
constexpr int kMaxCopyNumber = 9999;

std::string NoBackupMessage(const std::string& fileName, const std::string& deletedFolder, const std::string& reason)
{
    return "The scan " + fileName + " was not deleted: no copy of it could be made in " + deletedFolder + " ("
           + reason + ").";
}

struct Backup {
    int error = 0;      // 0: a copy of the page is in Deleted
    bool made = false;  // this call wrote it
    std::string path;
};

Backup BackUp(const std::string& page)
{
    Backup backup;
    const std::string pageFolder = FolderOf(page);
    backup.error = MakeFolder(DeletedFolderPath(pageFolder));
    if (backup.error != 0)
        return backup;
    for (int number = 1; number <= kMaxCopyNumber; ++number) {
        backup.path = DeletedCopyPath(pageFolder, FileNameOf(page), number);
        backup.error = CopyNoReplaceError(page, backup.path);
        backup.made = backup.error == 0;
        if (backup.error != EEXIST)
            return backup;
        // A symbolic link there holds nothing once the page is gone, whatever it shows now.
        if (!IsSymbolicLink(backup.path) && SameFileContent(page, backup.path)) {
            backup.error = 0;
            return backup;
        }
    }
    return backup;
}
}

ScanDeletionOutcome DeleteScanWithBackup(const std::string& path)
{
    ScanDeletionOutcome outcome;
    const Backup backup = BackUp(path);
    if (backup.error != 0) {
        outcome.failure = NoBackupMessage(FileNameOf(path), DeletedFolderPath(FolderOf(path)),
                                          SystemErrorText(backup.error));
        return outcome;
    }
    outcome.deleted = DeleteFile(path);
    if (!outcome.deleted) {
        if (backup.made)
            DeleteFile(backup.path);
        outcome.failure = kErrorDeletingScanMessage;
    }
    return outcome;
}
