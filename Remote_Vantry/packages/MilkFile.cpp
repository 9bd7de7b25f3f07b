#include "packages/MilkFile.h"

#include "settings/OwnFiles.h"
#include "sync/ProgramFolderNames.h"

#include "ExeDir.h"
#include "SplitAt.h"

#include <filesystem>

namespace {
// Through links, a milk name may lead to one of the program's own files, which would then be
// uploaded and, on the listener's receipt, deleted.
bool LeadsToOwnFile(const std::string& path)
{
    std::error_code fileError;
    std::error_code folderError;
    const std::string file = std::filesystem::canonical(path, fileError).string();
    const std::string folder = std::filesystem::canonical(GetExeDirFsName(), folderError).string() + "/";
    return !fileError && !folderError && file.starts_with(folder) &&
           IsOwnFile(std::string_view(file).substr(folder.size()));
}
}

std::optional<MilkFile> FindMilkFile(const QString& setting)
{
    QString rest = setting;
    while (!rest.isEmpty()) {
        QString name;
        SplitAt(rest, QLatin1Char(','), name, rest);
        const std::optional<std::string> path = ProgramFilePath(name);
        if (path && !LeadsToOwnFile(*path))
            return MilkFile{name, *path};
    }
    return std::nullopt;
}
