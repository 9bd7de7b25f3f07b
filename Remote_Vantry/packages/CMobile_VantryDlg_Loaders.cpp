// Running the batch files received in this sync, one after another.
#include "sync/CMobile_VantryDlg.h"

#include "packages/ProgramFolder.h"
#include "sync/SyncCompleteText.h"
#include "sync/SyncState.h"
#include "settings/TimeoutsFile.h"
#include "settings/VantryNames.h"

#include "CProgressCtrl.h"
#include "ExeDir.h"
#include "FileOps.h"
#include "InheritedLock.h"
#include "ProgramCommand.h"

namespace {
const char* const kBatchFile = "Batch File";

// Every loader holds this lock, with whatever it starts, for as long as it runs: the one the
// next sync brings waits for it even when this program has since ended or been replaced.
InheritedLock LoaderLock()
{
    return InheritedLock(FsPathInProgramFolder(QString::fromLatin1(kLoaderLockName)));
}
}

bool CMobile_VantryDlg::ProcessFiles()
{
    if (m_itFile == ReceivedFileMap.cend()) {
        EndSync(SyncCompleteText(m_refusedFiles));
        return false;
    }
    if (m_itFile->second.dataType != QLatin1String(kBatchFile)) {
        ++m_itFile;
        return true;
    }
    m_nExecuteTicks = 0;
    m_progress->SetRange32(0, GetConfigInt(QStringLiteral("ExecuteRetries")));
    m_progress->SetPos(0);
    // A loader that an earlier sync left running may still be writing the herd database: this
    // one waits for it as for its own loader, and starts once it has ended or been ended.
    InheritedLock lock = LoaderLock();
    m_bEarlierLoaderRuns = !m_ProcessInfo.HasEnded() || lock.Take() == InheritedLock::Outcome::Held;
    if (m_bEarlierLoaderRuns) {
        SetOperationText(QStringLiteral("Waiting for the earlier loading process to end..."));
        StartTimer(SyncState::WaitingForExecute);
        return false;
    }
    // Without the lock no loader may start: the next one could not tell it still runs.
    if (lock.Descriptor() < 0 ||
        !RunProcess(m_itFile->second.name, {}, ChildProcess::Grouping::OwnGroup, lock.Descriptor())) {
        EndSync(QStringLiteral("Failed to start the Loading process."));
        return false;
    }
    // The loader leads its group: a later kill takes the group whole, and of other holders only
    // the holder itself.
    lock.NoteHoldersGroup(m_ProcessInfo.Pid());
    SetOperationText(QStringLiteral("Executing Loading process '%1'...").arg(m_itFile->second.name));
    StartTimer(SyncState::WaitingForExecute);
    return false;
}

bool CMobile_VantryDlg::WaitingForExecute()
{
    ++m_nExecuteTicks;
    m_progress->SetPos(m_nExecuteTicks);
    if (m_bEarlierLoaderRuns)
        return WaitForEarlierLoader();
    if (!m_ProcessInfo.HasEnded()) {
        if (m_nExecuteTicks <= GetConfigInt(QStringLiteral("ExecuteRetries")))
            return true;
        // The whole group: killing only the shell would leave the real loader writing.
        m_ProcessInfo.KillGroup();
        EndSync(QStringLiteral("Timed out waiting for '%1'to complete.").arg(m_itFile->second.name));
        return false;
    }
    ++m_itFile;
    StartTimer(m_itFile == ReceivedFileMap.cend() ? SyncState::SendMilkData : SyncState::ProcessFiles);
    return false;
}

bool CMobile_VantryDlg::EarlierLoaderRuns()
{
    return !m_ProcessInfo.HasEnded() || LoaderLock().Take() == InheritedLock::Outcome::Held;
}

// Ended as a time-out ends a loader, with its group, also when a program before this one
// started it. A holder that the kill does not end, or cannot find (one that made itself
// unreadable, another user's), keeps the lock: waiting again could last for ever.
bool CMobile_VantryDlg::WaitForEarlierLoader()
{
    if (EarlierLoaderRuns()) {
        if (m_nExecuteTicks <= GetConfigInt(QStringLiteral("ExecuteRetries")))
            return true;
        m_ProcessInfo.KillGroup();
        LoaderLock().KillHolders();
        if (EarlierLoaderRuns()) {
            EndSync(QStringLiteral("Failed to start the Loading process."));
            return false;
        }
    }
    // The way is clear for this sync's own loader.
    m_bEarlierLoaderRuns = false;
    StartTimer(SyncState::ProcessFiles);
    return false;
}

// The program is the named file itself, whatever blanks or letters its name holds: its path
// stays the file system's name, and the arguments go over as a list, never through a command
// line. A name that is no file (a folder entry, a missing file) does not start, as the system
// would not start it; sh would start and fail instead. A started program is reaped as soon as it
// ends, also when it outlives the sync that started it.
bool CMobile_VantryDlg::RunProcess(const QString& program, const QStringList& arguments, ChildProcess::Grouping grouping,
                                   int inheritedFd)
{
    const std::string path = FsPathInProgramFolder(program);
    if (!IsRegularFsFile(path))
        return false;
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    const std::vector<std::string> command = ProgramCommand(path, args);
    if (!m_ProcessInfo.Start(command.front(), {command.begin() + 1, command.end()}, GetExeDirFsName(), grouping, inheritedFd))
        return false;
    m_ProcessInfo.ReapWhenEnded();
    return true;
}
