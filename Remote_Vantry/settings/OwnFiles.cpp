#include "settings/OwnFiles.h"

#include "settings/VantryNames.h"

namespace {
struct OwnFile {
    std::string_view name;
    bool packagesMayBring;  // a data package may bring a new copy
};

// The one list every check reads.
constexpr OwnFile kOwnFiles[] = {
    {kExeName, false},
    {kSettingsFileName, false},
    {kTimeoutsFileName, true},
    {kLookupFileName, false},
};

bool IsInUpdateFolder(std::string_view relative)
{
    const std::string_view folder = kUpdateFolderName;
    return relative.starts_with(folder) && (relative.size() == folder.size() || relative[folder.size()] == '/');
}

const OwnFile* FindOwnFile(std::string_view relative)
{
    for (const OwnFile& file : kOwnFiles) {
        if (file.name == relative)
            return &file;
    }
    return nullptr;
}
}

bool IsOwnFile(std::string_view relative)
{
    return FindOwnFile(relative) != nullptr || IsInUpdateFolder(relative);
}

bool IsGuardedFromPackages(std::string_view relative)
{
    for (const OwnFile& file : kOwnFiles) {
        // A folder of that name, made for an entry beneath it, would take the file's place too.
        const bool named = relative.starts_with(file.name) &&
                           (relative.size() == file.name.size() || relative[file.name.size()] == '/');
        if (named && !file.packagesMayBring)
            return true;
    }
    return false;
}
