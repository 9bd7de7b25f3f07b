#pragma once

#include <string>

// DELETE in the linker: a scan file goes once a copy of it is kept in the Deleted folder beside it.

inline constexpr const char* kNoItemsSelectedMessage = "No items selected to delete";
inline constexpr const char* kConfirmDeleteMessage = "Are you sure you want to delete the current scan?";
inline constexpr const char* kErrorDeletingScanMessage = "Error deleting scan";

// What became of a scan file asked to be deleted.
struct ScanDeletionOutcome {
    bool deleted = false;
    // Why the file stays, for the user; empty when it went.
    std::string failure;
};

// Copies the file into <its folder>/Deleted (made when missing), then deletes it. A regular file
// already there under its name counts as the copy when it holds the same bytes and is not the page
// itself; any other is kept, and the copy takes the next free numbered name. A Deleted folder that
// is the page's own folder under another name takes no copy. Without a copy the file stays. When
// the delete fails, a copy made by this call is removed again. A failure names the page and the
// system's reason.
ScanDeletionOutcome DeleteScanWithBackup(const std::string& path);
