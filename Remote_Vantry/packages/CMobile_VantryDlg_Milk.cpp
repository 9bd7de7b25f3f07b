// The milk upload: the milk file zipped, announced, and sent in the pieces the listener asks for.
#include "sync/CMobile_VantryDlg.h"

#include "app/CMobile_VantryApp.h"
#include "packages/MilkFile.h"
#include "sync/SyncState.h"

#include "CProgressCtrl.h"
#include "CZipper.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {
constexpr int kUploadPieceSize = 8000;
// How long a piece may wait for room in the socket before the upload gives up on it.
constexpr int kSendWaitMs = 30000;

bool ReadAll(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// A piece goes out whole: what the socket does not take at once follows when it has room.
void SendWhole(CAsyncSocket& socket, const char* data, int length)
{
    while (length > 0) {
        const int sent = socket.Send(data, length, 0);
        if (sent > 0) {
            data += sent;
            length -= sent;
            continue;
        }
        if (sent == 0 || !CAsyncSocket::IsWouldBlock(CAsyncSocket::GetLastError()))
            return;
        pollfd room{socket.GetSocketHandle(), POLLOUT, 0};
        if (poll(&room, 1, kSendWaitMs) <= 0)
            return;
    }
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
    std::string archive;
    if (!CZipper::ZipFile(milk.path, archive)) {
        EndSync(QStringLiteral("Failed to Zip milk file."));
        return false;
    }
    m_strFileName = QString::fromStdString(archive);
    const bool read = ReadAll(archive, m_pUpload);
    unlink(archive.c_str());
    if (!read) {
        EndSync(QStringLiteral("Failed to open MilkFile."));
        return false;
    }
    m_nUploadSize = static_cast<int>(m_pUpload.size());
    const QString announcedName = QString::fromStdString(ZipNameOf(milk.listedName.toStdString()));
    m_tcpSocket.SendText(QStringLiteral("DATA_START|%1|%2|%3").arg(announcedName).arg(kUploadPieceSize).arg(m_nUploadSize), 0);
    m_progress->SetRange32(0, m_nUploadSize);
    m_nUploadSent = 0;
    m_progress->SetPos(0);
    SetOperationText(QStringLiteral("Sending Milk Data back to Zelvo..."));
    StartTimer(SyncState::WaitingForData);
    return false;
}

bool CMobile_VantryDlg::OnNextChunk(const QString&)
{
    const int n = std::clamp(m_nUploadSize - m_nUploadSent, 0, kUploadPieceSize);
    if (n > 0)
        SendWhole(m_tcpSocket, m_pUpload.data() + m_nUploadSent, n);
    m_nUploadSent += n;
    m_progress->SetPos(m_nUploadSent);
    return true;
}
