// The listener's parameters, files and updates: what the data wait does with them.
#include "sync/CMobile_VantryDlg.h"

#include "app/CMobile_VantryApp.h"
#include "packages/ProgramFolder.h"
#include "settings/OwnFiles.h"
#include "settings/SettingsText.h"
#include "settings/VantryNames.h"
#include "sync/SyncState.h"

#include "CUnzipper.h"
#include "ExeDir.h"
#include "FileOps.h"
#include "MessageBox.h"
#include "ProcessEnd.h"
#include "RunnableProgram.h"
#include "SafeRelative.h"
#include "SplitAt.h"
#include "StagedFile.h"
#include "TargetFolder.h"
#include "WinsockError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <new>

namespace {
constexpr mode_t kArchiveMode = 0644;
constexpr mode_t kUpdateProgramMode = 0755;

const char* const kUpdateNotice =
    "An update to the Corvane Vantry Software has been received.\r\n\r\n"
    "Please click OK to install the update and restart the Vantrys software.\r\n\r\n"
    "After the update has been installed you may continue with the normal Sync process.";

QString NextField(QString& rest)
{
    QString field;
    SplitAt(rest, QLatin1Char('|'), field, rest);
    return field;
}

// A received archive's name: a file right in the program folder, never one of the program's own.
std::optional<std::string> ArchiveFileName(const QString& announced)
{
    const std::string name = announced.toStdString();
    if (name.find_first_of("/\\") != std::string::npos)
        return std::nullopt;
    const std::optional<std::string> relative = safeRelative(name);
    if (!relative || IsOwnFile(*relative))
        return std::nullopt;
    return relative;
}

// The entry's name as unpacked on this system: '\' is a folder step as on Windows.
QString UnpackedName(const std::string& storedName)
{
    return QString::fromStdString(storedName).replace(QLatin1Char('\\'), QLatin1Char('/'));
}
}

bool CMobile_VantryDlg::OnParlourParams(const QString& fields)
{
    // Saved, such a field would make a settings file that fails its checksum at every start.
    if (!FitsOnSettingsLine(fields))
        return true;
    QString rest = fields;
    const QString datasetName = NextField(rest);
    const QString enterpriseCode = NextField(rest);
    const QString userNo = NextField(rest);
    const QString milkFiles = NextField(rest);
    theApp.SetEnterpriseCode(enterpriseCode);
    theApp.SetDatasetName(datasetName);
    theApp.m_strUserNo = QString::number(ReadInt(userNo));
    theApp.SetMilkFiles(milkFiles);
    if (rest == QLatin1String("1"))
        theApp.Set3G(true);
    theApp.SaveSettings();
    return true;
}

bool CMobile_VantryDlg::OnDataStart(const QString& fields)
{
    m_bNewUser = false;
    SetOperationText(QStringLiteral("Connected to Listener. Waiting for Data..."));
    QString rest = fields;
    m_strFileName = NextField(rest);
    m_strDataType = NextField(rest);
    const int chunk = ReadInt(NextField(rest));
    const int size = ReadInt(rest);
    try {
        m_tcpSocket.SetReceiveMode(m_progress, BinaryMode, size, chunk);
    } catch (const std::bad_alloc&) {
        EndSync(QString::asprintf("Reading data failed. Error code = %d", WinsockErrorCode(ENOMEM)));
        return false;
    }
    m_tcpSocket.SendText(QStringLiteral("NEXT_CHUNK|"), 0);
    return true;
}

bool CMobile_VantryDlg::OnTransferComplete()
{
    SetOperationText(QStringLiteral("Extracting data..."));
    std::string archivePath;
    bool unpacked = false;
    if (StoreReceivedArchive(archivePath)) {
        CUnzipper unzipper;
        std::string storedName;
        if (unzipper.OpenZip(archivePath))
            unzipper.FirstEntryName(storedName);
        const QString firstEntry = UnpackedName(storedName);
        if (m_strDataType == QLatin1String("Software Update"))
            return InstallUpdate(unzipper, archivePath, firstEntry);
        if (unzipper.UnzipTo(GetExeDirFsName(), IsGuardedFromPackages)) {
            const int arrival = static_cast<int>(ReceivedFileMap.size());
            ReceivedFileMap[arrival] = ReceivedFile{firstEntry, m_strDataType, unzipper.FirstFileWritten()};
            unpacked = true;
        }
        unzipper.CloseZip();
        unlink(archivePath.c_str());
    }
    if (!unpacked)
        m_refusedFiles.append(m_strFileName);
    std::vector<char>().swap(m_tcpSocket.m_pData);
    SetOperationText(QStringLiteral("Requesting more data..."));
    m_tcpSocket.SendText(QStringLiteral("MORE_DATA|"), 0);
    m_tcpSocket.SetReceiveMode(nullptr, TextMode, 0, 0);
    return true;
}

// The archive goes under a temporary name first and takes its own name only once whole, so no
// half-written package ever stands under a real name. A name that is no plain file name of the
// program folder, or names one of the program's own files, counts as a file that cannot be created.
bool CMobile_VantryDlg::StoreReceivedArchive(std::string& archivePath)
{
    const std::optional<std::string> name = ArchiveFileName(m_strFileName);
    TargetFolder folder;
    if (!name || !folder.Open(GetExeDirFsName()))
        return false;
    StagedFile archive(folder.Fd(), *name);
    const size_t size = static_cast<size_t>(std::max(m_tcpSocket.m_nExpected, 0));
    if (!archive.IsOpen() || !archive.Write(m_tcpSocket.m_pData.data(), size) ||
        !archive.Commit(kArchiveMode, std::time(nullptr)))
        return false;
    archivePath = GetExeDirFsName() + "/" + *name;
    return true;
}

// The new program goes into the update folder and takes over through the hand-over; this
// process ends. An update that cannot take over ends the sync and leaves the archive where it is,
// and the program carries on rather than end with nothing to follow it: a failed unpack, a first
// entry that is not the program's own name (the hand-over copies only that name) or could not
// run here, and a start of the new program that fails all the same.
bool CMobile_VantryDlg::InstallUpdate(CUnzipper& unzipper, const std::string& archivePath, const QString& firstEntry)
{
    const QString updateFolder = QString::fromLatin1(kUpdateFolderName);
    const QString program = updateFolder + QLatin1Char('/') + firstEntry;
    // The folder is the program's own: whatever an earlier update left there goes first.
    RemoveFsTree(FsPathInProgramFolder(updateFolder));
    if (!unzipper.UnzipTo(FsPathInProgramFolder(updateFolder)) ||
        firstEntry != QLatin1String(kExeName) || !CanRunHere(FsPathInProgramFolder(program), GetExeDirFsName()))
        return RefuseUpdate();
    unzipper.CloseZip();
    m_bHandingOverUpdate = true;
    m_tcpSocket.SendText(QStringLiteral("END_SYNC|SOFTWARE_UPDATE"), 0);
    ShowBox(kUpdateNotice, BoxIcon::Plain, BoxButtons::Ok, kProgramTitle);
    chmod(FsPathInProgramFolder(program).c_str(), kUpdateProgramMode);
    if (!RunProcess(program, {QString::fromLatin1(kPreUpdateOption)}, ChildProcess::Grouping::NewSession)) {
        m_bHandingOverUpdate = false;
        return RefuseUpdate();
    }
    unlink(archivePath.c_str());
    EndProcessNow();
    return false;
}

bool CMobile_VantryDlg::RefuseUpdate()
{
    EndSync(QStringLiteral("Failed up install software update."));
    return false;
}

bool CMobile_VantryDlg::StartProcessingFiles(bool milkWanted)
{
    m_bMilkWanted = milkWanted;
    m_itFile = ReceivedFileMap.cbegin();
    StartTimer(SyncState::ProcessFiles);
    return false;
}

bool CMobile_VantryDlg::OnKeepAliveMilk(const QString&)
{
    return StartProcessingFiles(true);
}

bool CMobile_VantryDlg::OnKeepAliveNoMilk(const QString&)
{
    return StartProcessingFiles(false);
}

// Received CowUpdate files stay at the end of this sync and of every later one of this run.
bool CMobile_VantryDlg::OnKeepAliveMilkNoUpdateDelete(const QString&)
{
    m_bNoUpdateDelete = true;
    return StartProcessingFiles(true);
}

bool CMobile_VantryDlg::OnKeepAliveNoMilkNoUpdateDelete(const QString&)
{
    m_bNoUpdateDelete = true;
    return StartProcessingFiles(false);
}
