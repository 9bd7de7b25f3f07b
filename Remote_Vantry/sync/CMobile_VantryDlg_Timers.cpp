// The sync's state machine: one state timer armed at a time, its handler run on each tick, and
// the end of a sync.
#include "sync/CMobile_VantryDlg.h"

#include "sync/SyncState.h"

#include "CAnimateCtrl.h"
#include "CProgressCtrl.h"
#include "ExeDir.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include <unistd.h>

namespace {
// The shortest interval a window timer had; 0 and less fire after it too.
constexpr int kMinimumIntervalMs = 10;

using Handler = bool (CMobile_VantryDlg::*)();
}

void CMobile_VantryDlg::StartTimer(int id)
{
    m_nTimerTicks = 0;
    const auto interval = TimerIntervalMap.find(id);
    const int ms = interval == TimerIntervalMap.end() ? 0 : interval->second;
    m_nArmedTimer = id;
    m_stateTimer.start(std::max(ms, kMinimumIntervalMs));
}

int CMobile_VantryDlg::ArmedTimer() const
{
    return m_stateTimer.isActive() ? m_nArmedTimer : 0;
}

void CMobile_VantryDlg::OnTimer(int id)
{
    static const std::map<int, Handler> kHandlers = {
        {SyncState::FindListener, &CMobile_VantryDlg::FindListener},
        {SyncState::ListenerDiscovery, &CMobile_VantryDlg::ListenerDiscovery},
        {SyncState::ConnectToListener, &CMobile_VantryDlg::ConnectToListener},
        {SyncState::ConnectingToListener, &CMobile_VantryDlg::ConnectingToListener},
        {SyncState::SendIdentify, &CMobile_VantryDlg::SendIdentify},
        {SyncState::WaitingForData, &CMobile_VantryDlg::WaitingForData},
        {SyncState::ProcessFiles, &CMobile_VantryDlg::ProcessFiles},
        {SyncState::WaitingForExecute, &CMobile_VantryDlg::WaitingForExecute},
        {SyncState::SendMilkData, &CMobile_VantryDlg::SendMilkData},
    };
    if (m_nArmedTimer == id)
        m_stateTimer.stop();
    ++m_nTimerTicks;
    const auto interval = TimerIntervalMap.find(id);
    if (interval == TimerIntervalMap.end()) {
        EndSync(QString::asprintf("Failed to find Timer with ID=%d", id));
        return;
    }
    const auto name = TimerNameMap.find(id);
    if (name == TimerNameMap.end()) {
        EndSync(QString::asprintf("Failed to find TimerName with ID=%d", id));
        return;
    }
    if (!m_bSyncInProgress)
        return;
    if (m_nTimerTicks > interval->second) {
        EndSync(QStringLiteral("Timer %1 has overran its limit").arg(name->second));
        return;
    }
    const auto handler = kHandlers.find(id);
    if (handler == kHandlers.end())
        return;
    if ((this->*handler->second)())
        StartTimer(id);
}

void CMobile_VantryDlg::EndSync(const QString& message)
{
    m_stateTimer.stop();
    m_nArmedTimer = 0;
    DeleteSyncFiles();
    m_animation->Stop();
    m_animation->Close();
    m_animation->hide();
    m_progress->hide();
    CloseSockets();
    SetOperationText(message);
    ShowIdle();
}

void CMobile_VantryDlg::DeleteSyncFiles()
{
    // Exactly the file each unpack wrote, by the name it wrote it under: a folder entry deletes
    // nothing, nor does a file a loader has moved away, and no other file answers for it.
    for (const auto& [arrival, file] : ReceivedFileMap) {
        if (file.dataType == QLatin1String("CowUpdate") && m_bNoUpdateDelete)
            continue;
        if (!file.writtenFile.empty())
            unlink((GetExeDirFsName() + "/" + file.writtenFile).c_str());
    }
    // The milk file goes only on the listener's receipt (TakeMilkReceipt); every other end keeps
    // it for the next sync.
    m_strMilkPath.clear();
    m_strMilkZippedPath.clear();
    m_milkZipped.reset();
}

void CMobile_VantryDlg::CloseSockets()
{
    m_tcpSocket.Close();
    // Nothing of this connection may reach the next one.
    m_tcpSocket.ForgetConnection();
    // Also with a fixed address or the mobile connection: the listener's parameters may have
    // switched the mode after the broadcast socket was made.
    m_udpSocket.Close();
}
