#include "app/UpdateHandOver.h"

#include "settings/VantryNames.h"

#include "AtomicWrite.h"
#include "ChildProcess.h"
#include "FileOps.h"
#include "SingleInstanceLock.h"

#include <QThread>

namespace {
std::string ProgramIn(const std::string& folder)
{
    return folder + "/" + kExeName;
}

// The folder above the update folder.
std::string ParentFolder(const std::string& folder)
{
    return folder.substr(0, folder.rfind('/'));
}
}

bool PreUpdate(const std::string& ownFolder)
{
    const std::string appFolder = ParentFolder(ownFolder);
    // The program that started this one may still be ending; it holds the lock until it has.
    SingleInstanceLock(kInstanceLockName).WaitUntilFree(kPreUpdateWaitMs, kPreUpdateProbeMs);
    // Copied and renamed over the old program in one step: the folder always holds a whole
    // program, also when the copy fails. Results are ignored: the old or the new program starts.
    CopyFileAtomically(ProgramIn(ownFolder), ProgramIn(appFolder), 0755);
    ChildProcess postUpdate;
    return postUpdate.Start(ProgramIn(appFolder), {kPostUpdateOption}, appFolder);
}

void PostUpdate(const std::string& appFolder)
{
    QThread::msleep(kPostUpdateDelayMs);
    const std::string updateFolder = appFolder + "/" + kUpdateFolderName;
    DeleteFsFile(ProgramIn(updateFolder));
    RemoveFsFolder(updateFolder);
}
