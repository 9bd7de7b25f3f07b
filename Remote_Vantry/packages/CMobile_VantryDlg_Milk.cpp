// The milk upload: the milk file zipped, announced, and sent in the pieces the listener asks for.
#include "sync/CMobile_VantryDlg.h"

#include "app/CMobile_VantryApp.h"
#include "packages/MilkFile.h"
#include "packages/MilkRemoval.h"
#include "packages/UploadSize.h"
#include "sync/SyncState.h"

#include "CProgressCtrl.h"
#include "CZipper.h"
#include "ExeDir.h"
#include "FileOps.h"
#include "UniqueFd.h"
#include "WinsockError.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {
constexpr int kUploadPieceSize = 8000;

bool ReadAll(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}
}

bool CMobile_VantryDlg::SendMilkData()
{
    const std::optional<MilkFile> milk = FindMilkFile(theApp.GetMilkFiles());
    if (m_bMilkWanted && milk)
        return AnnounceMilkUpload(*milk);
    m_tcpSocket.SendText(QStringLiteral("PROCESSED_FILES|"), 0);
    SetOperationText(QStringLiteral("Sending end of Sync back to Zelvo..."));
    StartTimer(SyncState::WaitingForData);
    return false;
}

bool CMobile_VantryDlg::AnnounceMilkUpload(const MilkFile& milk)
{
    // One handle for what is zipped, its identity and where it lies: through a link, that is the
    // file the link leads to now, and the one the receipt deletes.
    const UniqueFd source(OpenRegularFile(milk.path));
    // Taken before the bytes are read: any write from here on makes it another file at the receipt.
    const std::optional<FileIdentity> zipped = source.Valid() ? FileIdentity::OfOpenFile(source.Get()) : std::nullopt;
    const std::optional<std::string> zippedPath = source.Valid() ? FsPathOfOpenFile(source.Get()) : std::nullopt;
    std::string archive;
    if (!zipped || !zippedPath || !CZipper::ZipOpenFile(source.Get(), milk.path, archive)) {
        EndSync(QStringLiteral("Failed to Zip milk file."));
        return false;
    }
    m_strFileName = QString::fromStdString(archive);
    // The announcement carries the size in 32 bits: a larger archive cannot be announced at all.
    std::error_code sizeError;
    const std::uintmax_t archiveSize = std::filesystem::file_size(archive, sizeError);
    const std::optional<int32_t> announcedSize = sizeError ? std::nullopt : AnnouncedUploadSize(archiveSize);
    if (!sizeError && !announcedSize) {
        unlink(archive.c_str());
        EndSync(QStringLiteral("The milk file is too large to send: its archive is 2 GB or more."));
        return false;
    }
    const bool read = announcedSize && ReadAll(archive, m_pUpload);
    unlink(archive.c_str());
    if (!read || m_pUpload.size() != static_cast<size_t>(*announcedSize)) {
        EndSync(QStringLiteral("Failed to open MilkFile."));
        return false;
    }
    m_nUploadSize = *announcedSize;
    const QString announcedName = QString::fromStdString(ZipNameOf(milk.listedName.toStdString()));
    m_tcpSocket.SendText(QStringLiteral("DATA_START|%1|%2|%3").arg(announcedName).arg(kUploadPieceSize).arg(m_nUploadSize), 0);
    m_progress->SetRange32(0, m_nUploadSize);
    m_nUploadSent = 0;
    m_strMilkPath = milk.path;
    m_strMilkZippedPath = *zippedPath;
    m_milkZipped = zipped;
    m_progress->SetPos(0);
    SetOperationText(QStringLiteral("Sending Milk Data back to Zelvo..."));
    StartTimer(SyncState::WaitingForData);
    return false;
}

bool CMobile_VantryDlg::OnNextChunk(const QString&)
{
    const int n = std::clamp(m_nUploadSize - m_nUploadSent, 0, kUploadPieceSize);
    if (n > 0 && !m_tcpSocket.SendWhole(m_pUpload.data() + m_nUploadSent, n)) {
        EndSync(QString::asprintf("Sending Milk Data failed. Error code = %d",
                                  WinsockErrorCode(CAsyncSocket::GetLastError())));
        return false;
    }
    m_nUploadSent += n;
    m_progress->SetPos(m_nUploadSent);
    return true;
}

bool CMobile_VantryDlg::MilkSentWhole() const
{
    return !m_strMilkPath.empty() && m_nUploadSent == m_nUploadSize && m_tcpSocket.UnsentBytes() == 0;
}

MilkOutcome CMobile_VantryDlg::TakeMilkReceipt()
{
    if (m_strMilkPath.empty())
        return MilkKept::No;
    if (!MilkSentWhole())
        return MilkKept::NotSentInFull;
    // Records written after the zipping are not in what the listener has, and a program that has
    // the file open may write more: the file then stays whole, and they reach the listener with
    // the next sync's upload.
    return RemoveMilkFile(m_strMilkZippedPath, *m_milkZipped);
}

QString CMobile_VantryDlg::MilkName() const
{
    const std::string folder = GetExeDirFsName() + "/";
    const std::string_view path = m_strMilkPath;
    return QString::fromStdString(std::string(path.starts_with(folder) ? path.substr(folder.size()) : path));
}

void CMobile_VantryDlg::ForgetUpload()
{
    std::vector<char>().swap(m_pUpload);
    m_nUploadSize = 0;
    m_nUploadSent = 0;
}
