#include "sync/ProgramFolderNames.h"

#include "SafeRelative.h"

bool IsNameInsideProgramFolder(const QString& name)
{
    return safeRelative(name.toStdString()).has_value();
}
