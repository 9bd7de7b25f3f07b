// Connecting to the listener and identifying the parlour.
#include "sync/CMobile_VantryDlg.h"

#include "app/CMobile_VantryApp.h"
#include "settings/SettingsText.h"
#include "sync/SyncState.h"
#include "settings/TimeoutsFile.h"
#include "settings/VantryNames.h"

#include "CProgressCtrl.h"
#include "ExeDir.h"
#include "VersionResource.h"
#include "WinsockError.h"

#include <cerrno>

namespace {
// The listener takes the sync itself on this TCP port; the discovery datagrams go to a different
// one, 8002.
constexpr unsigned kSyncPort = 8001;
}

// The result is false on each path because the next step is already arranged: the greeting was
// sent, the timer of ConnectingToListener is armed, or EndSync has run. Returning true would make
// OnTimer arm this state again and start a second connect.
bool CMobile_VantryDlg::ConnectToListener()
{
    // OnConnect and OnClose use the owner without a null check, so it is set before the socket can
    // report anything.
    m_tcpSocket.m_pOwner = this;
    // OnConnect sets this flag and ConnectingToListener polls it. A true left from an earlier sync
    // would send the greeting before this connection stands.
    m_bListenerConnected = false;
    ForgetUpload();
    m_nConnectTicks = 0;
    if (!m_tcpSocket.Create()) {
        const unsigned long code = WinsockErrorCode(CAsyncSocket::GetLastError());
        EndSync(QString::asprintf("Creating socket failed with error %lu.", code));
        return false;
    }
    m_progress->SetRange(0, GetConfigInt(QStringLiteral("ConnectionRetries")));
    m_progress->SetPos(0);
    if (m_tcpSocket.Connect(ToStdString(m_strListenerIP), kSyncPort)) {
        m_bListenerConnected = true;
        GreetListener();
        return false;
    }
    const int error = CAsyncSocket::GetLastError();
    // An unfinished connect is the normal case for a non-blocking socket and no failure.
    if (error == EINPROGRESS || CAsyncSocket::IsWouldBlock(error)) {
        StartTimer(SyncState::ConnectingToListener);
        return false;
    }
    EndSync(QStringLiteral("Unable to connect."));
    return false;
}

// Polls the flag OnConnect sets, once a tick. With ConnectionRetries at 3, the first three ticks
// raise the count to 1, 2 and 3 and wait on; the fourth makes it 4 and ends the sync.
bool CMobile_VantryDlg::ConnectingToListener()
{
    if (m_bListenerConnected) {
        GreetListener();
        return false;
    }
    // A refused or failed connect is never reported as such: the ticks run out.
    m_progress->SetPos(m_nConnectTicks);
    ++m_nConnectTicks;
    if (m_nConnectTicks > GetConfigInt(QStringLiteral("ConnectionRetries"))) {
        EndSync(QStringLiteral("Unable to connect."));
        return false;
    }
    return true;
}

void CMobile_VantryDlg::GreetListener()
{
    if (UsesHello())
        SendHello();
    else
        SendIdentify();
}

// The answer is read by WaitingForData, where OnHelloMobile arms the SendIdentify state, so the
// identification follows one round trip later.
void CMobile_VantryDlg::SendHello()
{
    m_tcpSocket.SendText(QStringLiteral("HELLO-ZELVO|"), 0);
    SetOperationText(QStringLiteral("Connected to Listener. Waiting for response..."));
    m_nDataTicks = 0;
    m_progress->SetPos(0);
    StartTimer(SyncState::WaitingForData);
    m_tcpSocket.SetReceiveMode(nullptr, TextMode, 0, 0);
}

bool CMobile_VantryDlg::SendIdentify()
{
    // The file next to us by its fixed name, not the running image: an update replaces that file.
    const std::optional<std::string> version = ReadFileVersion(GetExeDirFsName() + "/" + kExeName);
    if (!version || version->empty()) {
        EndSync(QStringLiteral("Failed to read File version information"));
        return false;
    }
    // Besides choosing the text below, this flag stops IdleTick from counting idle ticks, so a new
    // user's wait has no retry limit.
    m_bNewUser = theApp.m_strDatasetName.isEmpty();
    const QString datasetName = m_bNewUser ? QString() : theApp.m_strDatasetName + QStringLiteral(".SDF");
    const QString identify = QStringLiteral("IDENTIFY_2|SyncType=PARLOUR|DatasetName=") + datasetName
        + QStringLiteral("|User_ID=") + QString::number(ReadInt(theApp.m_strUserNo))
        + QStringLiteral("|Parlour_Type=") + theApp.m_strParlourType
        + QStringLiteral("|Enterprise_Code=") + theApp.m_strEnterpriseCode
        + QStringLiteral("|Parlour_AppVer=") + FromStdString(*version)
        + QStringLiteral("|Unique_ID=") + QString::number(theApp.m_nUniqueId)
        + QStringLiteral("|3G=") + (UsesHello() ? QStringLiteral("1") : QStringLiteral("0"));
    m_tcpSocket.SendText(identify, 0);
    SetOperationText(m_bNewUser
        ? QStringLiteral("Connected to Listener. Waiting for Zelvo to complete New User Creation...")
        : QStringLiteral("Connected to Listener. Waiting for Parlour Data..."));
    m_nDataTicks = 0;
    m_progress->SetPos(0);
    StartTimer(SyncState::WaitingForData);
    m_tcpSocket.SetReceiveMode(nullptr, TextMode, 0, 0);
    return false;
}
