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

// The name itself, or a name beneath it as a folder.
bool IsOrIsBeneath(std::string_view relative, std::string_view name)
{
    return relative.starts_with(name) && (relative.size() == name.size() || relative[name.size()] == '/');
}

bool IsInUpdateFolder(std::string_view relative)
{
    return IsOrIsBeneath(relative, kUpdateFolderName);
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
    // A folder of that name, made for an entry beneath it, would take the file's place too.
    for (const OwnFile& file : kOwnFiles) {
        if (!file.packagesMayBring && IsOrIsBeneath(relative, file.name))
            return true;
    }
    return false;
}
