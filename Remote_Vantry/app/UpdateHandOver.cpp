#include "app/UpdateHandOver.h"

#include "settings/SettingsText.h"
#include "settings/VantryNames.h"

#include "AtomicWrite.h"
#include "ChildProcess.h"
#include "FileOps.h"
#include "SingleInstanceLock.h"

#include <QThread>

namespace {
QString ProgramIn(const QString& folder)
{
    return folder + QLatin1Char('/') + QString::fromLatin1(kExeName);
}

// The folder above the update folder.
QString ParentFolder(const QString& folder)
{
    return folder.left(folder.lastIndexOf(QLatin1Char('/')));
}
}

bool PreUpdate(const QString& ownFolder)
{
    const QString appFolder = ParentFolder(ownFolder);
    // The program that started this one may still be ending; it holds the lock until it has.
    SingleInstanceLock(kInstanceLockName).WaitUntilFree(kPreUpdateWaitMs, kPreUpdateProbeMs);
    // Copied and renamed over the old program in one step: the folder always holds a whole
    // program, also when the copy fails. Results are ignored: the old or the new program starts.
    CopyFileAtomically(ToStdString(ProgramIn(ownFolder)), ToStdString(ProgramIn(appFolder)), 0755);
    ChildProcess postUpdate;
    return postUpdate.Start(ToStdString(ProgramIn(appFolder)), {kPostUpdateOption}, ToStdString(appFolder));
}

void PostUpdate(const QString& appFolder)
{
    QThread::msleep(kPostUpdateDelayMs);
    const QString updateFolder = appFolder + QLatin1Char('/') + QString::fromLatin1(kUpdateFolderName);
    DeleteFile(ToStdString(ProgramIn(updateFolder)));
    RemoveFolder(ToStdString(updateFolder));
}
