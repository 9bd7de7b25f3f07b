// The data wait: one read a tick, at most one of the listener's messages handled.
#include "sync/CMobile_VantryDlg.h"

#include "app/CMobile_VantryApp.h"
#include "sync/ListenerDenial.h"
#include "sync/SyncState.h"
#include "settings/TimeoutsFile.h"

#include "SplitAt.h"
#include "WinsockError.h"

namespace {
constexpr int kHelloHeadSize = 12;
}

bool CMobile_VantryDlg::WaitingForData()
{
    if (!m_bListenerConnected) {
        EndSync(QStringLiteral("Cannot read data when not connected."));
        return false;
    }
    // The listener's next request waits until the piece before it has gone whole.
    if (m_tcpSocket.UnsentBytes() > 0)
        return WaitForUnsentPiece();
    QString message;
    const int status = m_tcpSocket.ReadMessage(message);
    const int error = CAsyncSocket::GetLastError();
    if (status == ReadPartial) {
        if (m_tcpSocket.m_nReceiveMode == BinaryMode)
            SetOperationText(QStringLiteral("Connected to Listener. Receiving '%1' Data...").arg(m_strDataType));
        m_nDataTicks = 0;
        return true;
    }
    // A message with nothing in it is no sign of life: a stream of NULs must not hold the sync.
    if (status == ReadComplete && (!message.isEmpty() || m_tcpSocket.m_nReceiveMode == BinaryMode)) {
        m_nDataTicks = 0;
        return HandleListenerMessage(message);
    }
    if (status < 0 && !CAsyncSocket::IsWouldBlock(error)) {
        EndSync(QString::asprintf("Reading data failed. Error code = %d", WinsockErrorCode(error)));
        return false;
    }
    return IdleTick();
}

bool CMobile_VantryDlg::WaitForUnsentPiece()
{
    if (m_tcpSocket.SendError() != 0) {
        EndSync(QString::asprintf("Sending Milk Data failed. Error code = %d", WinsockErrorCode(m_tcpSocket.SendError())));
        return false;
    }
    if (m_tcpSocket.TookUnsentBytes()) {
        m_nDataTicks = 0;
        return true;
    }
    ++m_nDataTicks;
    if (m_nDataTicks > GetDataRetries()) {
        EndSync(QStringLiteral("Connection timeout while sending Milk Data."));
        return false;
    }
    return true;
}

bool CMobile_VantryDlg::IdleTick()
{
    // A new user's data comes once the host has created the user, however long that takes.
    if (m_bNewUser)
        return true;
    ++m_nDataTicks;
    if (m_nDataTicks > GetDataRetries()) {
        EndSync(QStringLiteral("Connection timeout while waiting for Data."));
        return false;
    }
    return true;
}

// The listener's messages by their head, tested in this order. Anything else is ignored, except
// that in binary mode the (empty) message is the completed transfer.
bool CMobile_VantryDlg::HandleListenerMessage(const QString& message)
{
    struct ListenerMessage {
        bool (*matches)(const QString& head);
        bool (CMobile_VantryDlg::*handle)(const QString& rest);
    };
    static const ListenerMessage kMessages[] = {
        {[](const QString& head) { return head.left(kHelloHeadSize) == QLatin1String("HELLO-MOBILE"); },
         &CMobile_VantryDlg::OnHelloMobile},
        {[](const QString& head) { return head == QLatin1String("PARLOUR_PARAMS"); },
         &CMobile_VantryDlg::OnParlourParams},
        {[](const QString& head) { return head == QLatin1String("DATA_START"); }, &CMobile_VantryDlg::OnDataStart},
        {[](const QString& head) { return head == QLatin1String("REQUEST_DENIED"); },
         &CMobile_VantryDlg::OnRequestDenied},
        {[](const QString& head) { return head == QLatin1String("KEEP_ALIVE_MILK"); },
         &CMobile_VantryDlg::OnKeepAliveMilk},
        {[](const QString& head) { return head == QLatin1String("KEEP_ALIVE_NO_MILK"); },
         &CMobile_VantryDlg::OnKeepAliveNoMilk},
        {[](const QString& head) { return head == QLatin1String("KEEP_ALIVE_MILK_NO_UPDATE_DELETE"); },
         &CMobile_VantryDlg::OnKeepAliveMilkNoUpdateDelete},
        {[](const QString& head) { return head == QLatin1String("KEEP_ALIVE_NO_MILK_NO_UPDATE_DELETE"); },
         &CMobile_VantryDlg::OnKeepAliveNoMilkNoUpdateDelete},
        {[](const QString& head) { return head == QLatin1String("NEXT_CHUNK"); }, &CMobile_VantryDlg::OnNextChunk},
    };
    QString head;
    QString rest;
    SplitAt(message, QLatin1Char('|'), head, rest);
    for (const ListenerMessage& entry : kMessages)
        if (entry.matches(head))
            return (this->*entry.handle)(rest);
    if (m_tcpSocket.m_nReceiveMode == BinaryMode)
        return OnTransferComplete();
    return true;
}

bool CMobile_VantryDlg::OnHelloMobile(const QString&)
{
    StartTimer(SyncState::SendIdentify);
    return false;
}

bool CMobile_VantryDlg::OnRequestDenied(const QString& reason)
{
    // The one receipt the protocol has for the milk upload.
    const MilkOutcome milk = reason == QLatin1String("NO_MORE_DATA") ? TakeMilkReceipt() : MilkOutcome();
    CloseSockets();
    EndSync(DenialText(reason, theApp.m_strDatasetName.isEmpty(), m_refusedFiles, milk, MilkName()));
    return false;
}
