/*
 * Joins a relative name to the program folder with one slash.
 */
#include "packages/ProgramFolder.h"

#include "ExeDir.h"

std::string FsPathInProgramFolder(const QString& relative)
{
    return GetExeDirFsName() + "/" + relative.toStdString();
}
