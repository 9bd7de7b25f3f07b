#include "packages/MilkFile.h"

#include "sync/ProgramFolderNames.h"

#include "SplitAt.h"

std::optional<MilkFile> FindMilkFile(const QString& setting)
{
    QString rest = setting;
    while (!rest.isEmpty()) {
        QString name;
        SplitAt(rest, QLatin1Char(','), name, rest);
        if (const std::optional<std::string> path = ProgramFilePath(name))
            return MilkFile{name, *path};
    }
    return std::nullopt;
}
