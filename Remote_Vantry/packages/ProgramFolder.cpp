#include "packages/ProgramFolder.h"

#include "settings/SettingsText.h"

#include "Cp1252.h"
#include "ExeDir.h"

QString ProgramFolder()
{
    return FromStdString(GetExeDir());
}

std::string ProgramFolderFsName()
{
    return ToFsName(GetExeDir());
}

std::string FsPathInProgramFolder(const QString& relative)
{
    return ProgramFolderFsName() + "/" + relative.toStdString();
}
