// Running the batch files received in this sync, one after another.
#include "sync/CMobile_VantryDlg.h"

#include "packages/ProgramFolder.h"
#include "settings/SettingsText.h"
#include "sync/SyncState.h"
#include "settings/TimeoutsFile.h"

#include "CProgressCtrl.h"
#include "ProgramCommand.h"

#include <QFileInfo>

namespace {
const char* const kBatchFile = "Batch File";
}

bool CMobile_VantryDlg::ProcessFiles()
{
    if (m_itFile == ReceivedFileMap.cend()) {
        EndSync(QStringLiteral("Sync Complete."));
        return false;
    }
    if (m_itFile->second.dataType != QLatin1String(kBatchFile)) {
        ++m_itFile;
        return true;
    }
    m_nExecuteTicks = 0;
    m_progress->SetRange32(0, GetConfigInt(QStringLiteral("ExecuteRetries")));
    m_progress->SetPos(0);
    if (!RunProcess(m_itFile->second.name, {})) {
        EndSync(QStringLiteral("Failed to start the Loading process."));
        return false;
    }
    SetOperationText(QStringLiteral("Executing Loading process '%1'...").arg(m_itFile->second.name));
    StartTimer(SyncState::WaitingForExecute);
    return false;
}

bool CMobile_VantryDlg::WaitingForExecute()
{
    ++m_nExecuteTicks;
    m_progress->SetPos(m_nExecuteTicks);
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

// The program is the named file itself, whatever blanks its name holds: the arguments go over
// as a list, never through a command line. A name that is no file (a folder entry, a missing
// file) does not start, as the system would not start it; sh would start and fail instead.
bool CMobile_VantryDlg::RunProcess(const QString& program, const QStringList& arguments, ChildProcess::Grouping grouping)
{
    if (!QFileInfo(QString::fromStdString(FsPathInProgramFolder(program))).isFile())
        return false;
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(ToStdString(argument));
    const std::vector<std::string> command =
        ProgramCommand(ToStdString(ProgramFolder() + QLatin1Char('/') + program), args);
    return m_ProcessInfo.Start(command.front(), {command.begin() + 1, command.end()}, ToStdString(ProgramFolder()),
                               grouping);
}
