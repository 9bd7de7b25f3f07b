#include "packages/ProgramFolder.h"

#include "ExeDir.h"

std::string ProgramFolderFsName()
{
    return GetExeDirFsName();
}

std::string FsPathInProgramFolder(const QString& relative)
{
    return ProgramFolderFsName() + "/" + relative.toStdString();
}
