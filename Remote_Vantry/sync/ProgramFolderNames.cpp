#include "sync/ProgramFolderNames.h"

#include "settings/OwnFiles.h"

#include "ExeDir.h"
#include "FileOps.h"
#include "SafeRelative.h"

#include <QDir>

namespace {
// The one file of the folder whose name equals 'leaf' but for letter case.
std::optional<std::string> CaseInsensitiveMatch(const std::string& folder, const std::string& leaf)
{
    const QString wanted = QString::fromStdString(leaf);
    std::optional<std::string> found;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            return std::nullopt;
        found = folder + "/" + name.toStdString();
    }
    return found;
}
}

std::optional<std::string> ProgramFilePath(const QString& name)
{
    const std::optional<std::string> relative = safeRelative(name.toStdString());
    if (!relative)
        return std::nullopt;
    const std::string folder = GetExeDirFsName();
    const std::string exact = folder + "/" + *relative;
    const size_t slash = exact.rfind('/');
    const std::optional<std::string> found =
        IsRegularFsFile(exact) ? exact : CaseInsensitiveMatch(exact.substr(0, slash), exact.substr(slash + 1));
    // Checked on the file found, so no letter case of the listener's reaches the program's own.
    if (found && IsOwnFile(std::string_view(*found).substr(folder.size() + 1)))
        return std::nullopt;
    return found;
}
