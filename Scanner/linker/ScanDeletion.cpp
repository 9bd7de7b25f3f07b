#include "linker/ScanDeletion.h"

#include "store/DocumentStore.h"
#include "FileOps.h"

#include <cerrno>

namespace {
// A folder holding this many other files of a page's name is taken as a fault, not searched on.
constexpr int kMaxCopyNumber = 9999;

// Why a Deleted folder that is the page's own folder takes no copy.
constexpr const char* kOwnFolderReason = "it is the scan's own folder under another name";

std::string NoBackupMessage(const std::string& page, const std::string& reason)
{
    return "The scan " + FileNameOf(page) + " was not deleted: no copy of it could be made in "
           + DeletedFolderPath(FolderOf(page)) + " (" + reason + ").";
}

std::string PageErrorMessage(const std::string& page, int error)
{
    return std::string(kErrorDeletingScanMessage) + " " + FileNameOf(page) + " in " + FolderOf(page) + " ("
           + SystemErrorText(error) + ").";
}

struct Backup {
    std::string failure;  // empty: a copy of the page is in Deleted
    bool made = false;    // this call wrote it
    std::string path;
};

Backup BackUp(const std::string& page)
{
    Backup backup;
    const std::string pageFolder = FolderOf(page);
    const std::string deletedFolder = DeletedFolderPath(pageFolder);
    if (const int error = MakeFolder(deletedFolder); error != 0) {
        backup.failure = NoBackupMessage(page, SystemErrorText(error));
        return backup;
    }
    // Deleted linked or mounted back onto the page's folder: a copy there would be listed as a
    // new page, and the page itself would pass for its copy.
    if (IsSameFile(deletedFolder, pageFolder)) {
        backup.failure = NoBackupMessage(page, kOwnFolderReason);
        return backup;
    }
    int error = EEXIST;
    for (int number = 1; number <= kMaxCopyNumber && error == EEXIST; ++number) {
        backup.path = DeletedCopyPath(pageFolder, FileNameOf(page), number);
        error = CopyNoReplaceError(page, backup.path);
        backup.made = error == 0;
        if (error == EEXIST && IsCopyOf(backup.path, page))
            error = 0;
    }
    if (error != 0)
        backup.failure = NoBackupMessage(page, SystemErrorText(error));
    return backup;
}
}

ScanDeletionOutcome DeleteScanWithBackup(const std::string& path)
{
    ScanDeletionOutcome outcome;
    // A page gone from disk or unreadable is its own fault, not the Deleted folder's.
    if (const int error = RegularFileError(path); error != 0) {
        outcome.failure = PageErrorMessage(path, error);
        return outcome;
    }
    const Backup backup = BackUp(path);
    if (!backup.failure.empty()) {
        outcome.failure = backup.failure;
        return outcome;
    }
    const int error = DeleteFileError(path);
    outcome.deleted = error == 0;
    if (!outcome.deleted) {
        if (backup.made)
            DeleteFile(backup.path);
        outcome.failure = PageErrorMessage(path, error);
    }
    return outcome;
}
