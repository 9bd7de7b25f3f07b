#include "app/UpdateHandOver.h"

#include "settings/VantryNames.h"

#include "AtomicWrite.h"
#include "ChildProcess.h"
#include "FileOps.h"
#include "SingleInstanceLock.h"

#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {
// A system's reason is one short line; a longer note is cut.
constexpr size_t kMaxReasonLength = 200;

std::string ProgramIn(const std::string& folder)
{
    return folder + "/" + kExeName;
}

// The folder above the update folder.
std::string ParentFolder(const std::string& folder)
{
    return folder.substr(0, folder.rfind('/'));
}

// Where the pre-update instance leaves the reason it could not put the new program in place.
std::string FailureNoteIn(const std::string& updateFolder)
{
    return updateFolder + "/" + kHandOverFailureFileName;
}

void NoteFailure(const std::string& updateFolder, int error)
{
    const std::string reason = SystemErrorText(error);
    WriteFsFileAtomically(FailureNoteIn(updateFolder),
                          [&](FILE* file) { return fwrite(reason.data(), 1, reason.size(), file) == reason.size(); });
}

// The first line of the note, if the pre-update instance left one; the note goes.
std::string TakeFailureNote(const std::string& updateFolder)
{
    std::string reason;
    if (ReadWholeFsFile(FailureNoteIn(updateFolder), reason))
        reason = reason.substr(0, std::min(reason.find_first_of("\r\n"), kMaxReasonLength));
    DeleteFsFile(FailureNoteIn(updateFolder));
    return reason;
}

std::string NotInstalledText(const std::string& reason)
{
    if (reason.empty())
        return "The software update could not be installed.";
    return "The software update could not be installed: " + reason + ".";
}
}

bool PreUpdate(const std::string& ownFolder)
{
    const std::string appFolder = ParentFolder(ownFolder);
    // The program that started this one may still be ending; it holds the lock until it has.
    SingleInstanceLock(kInstanceLockName).WaitUntilFree(kPreUpdateWaitMs, kPreUpdateProbeMs);
    // Copied and renamed over the old program in one step: the folder always holds a whole
    // program, also when the copy fails. The old or the new program starts; the old one reads why.
    if (const int error = CopyFileAtomicallyError(ProgramIn(ownFolder), ProgramIn(appFolder), 0755))
        NoteFailure(ownFolder, error);
    ChildProcess postUpdate;
    return postUpdate.Start(ProgramIn(appFolder), {kPostUpdateOption}, appFolder);
}

std::string PostUpdate(const std::string& appFolder)
{
    QThread::msleep(kPostUpdateDelayMs);
    const std::string updateFolder = appFolder + "/" + kUpdateFolderName;
    const std::string reason = TakeFailureNote(updateFolder);
    const std::string copy = ProgramIn(updateFolder);
    // The copy is the only one of the update: what runs now is the old program when they differ.
    const bool notInstalled = IsRegularFsFile(copy) && !SameFsFileContent(copy, ProgramIn(appFolder));
    // Whatever else the update brought goes with it; a link in it goes itself, never followed.
    RemoveFsTree(updateFolder);
    return notInstalled ? NotInstalledText(reason) : std::string();
}
