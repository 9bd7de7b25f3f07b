#pragma once

#include <string>

// DELETE in the linker: a scan file goes, with a copy kept in the Deleted folder beside it.

inline constexpr const char* kNoItemsSelectedMessage = "No items selected to delete";
inline constexpr const char* kConfirmDeleteMessage = "Are you sure you want to delete the current scan?";
inline constexpr const char* kErrorDeletingScanMessage = "Error deleting scan";

// Copies the file into <its folder>/Deleted (made when missing; never over a file already there),
// then deletes it. When the delete fails, a copy made by this call is removed again and false is
// returned. A folder that cannot be made only means no copy.
bool DeleteScanWithBackup(const std::string& path);
