// Finding the listener: a fixed address, the lookup by user number, or the broadcast.
#include "sync/CMobile_VantryDlg.h"

#include "app/CMobile_VantryApp.h"
#include "settings/SettingsText.h"
#include "sync/SyncState.h"
#include "settings/TimeoutsFile.h"

#include "CProgressCtrl.h"
#include "Cp1252.h"
#include "HttpGet.h"
#include "WinsockError.h"

#include <QLabel>
#include <QUrl>

#include <cstring>
#include <string_view>

namespace {
constexpr unsigned kDiscoveryPort = 8002;
constexpr char kBroadcastAddress[] = "255.255.255.255";
constexpr char kHello[] = "HELLO-ZELVO";
constexpr char kHelloAnswer[] = "HELLO-MOBILE";
// Without the terminating NUL that sizeof counts: 13 - 1 = 12 bytes to compare.
constexpr size_t kHelloAnswerSize = sizeof kHelloAnswer - 1;
constexpr std::string_view kBusy = "REQUEST_DENIED|SYNC_BUSY";
// A longer answer counts as none.
constexpr int kDatagramSize = 100;

bool HasFixedListenerAddress()
{
    return !theApp.m_strAddress.isEmpty() && IsAddressSet(theApp.m_strAddress);
}
}

bool CMobile_VantryDlg::UsesHello() const
{
    return theApp.m_str3G == QLatin1String("1") || HasFixedListenerAddress();
}

// A fixed address wins over the lookup, and the broadcast is the last choice. Each path arms the
// next state's timer itself or has ended the sync, so the result is false throughout.
bool CMobile_VantryDlg::FindListener()
{
    if (HasFixedListenerAddress()) {
        m_strListenerIP = theApp.m_strAddress;
        StartTimer(SyncState::ConnectToListener);
        return false;
    }
    if (theApp.m_str3G == QLatin1String("1")) {
        // On false the sync has already ended with its own message; arming a timer here would set
        // the state machine going again after EndSync.
        if (!LookUpListenerAddress())
            return false;
        m_statusText->setText(QStringLiteral("Found Listeners IP address. Connecting..."));
        StartTimer(SyncState::ConnectToListener);
        return false;
    }
    if (CreateBroadcastSocket())
        BroadcastHello();
    return false;
}

bool CMobile_VantryDlg::CreateBroadcastSocket()
{
    if (!m_udpSocket.Create(0, {}, SOCK_DGRAM)) {
        const unsigned long code = WinsockErrorCode(CAsyncSocket::GetLastError());
        EndSync(QString::asprintf("Creating socket failed with error %lu.", code));
        return false;
    }
    // The system refuses to send to the broadcast address from a socket that lacks this option.
    const int on = 1;
    if (!m_udpSocket.SetSockOpt(SO_BROADCAST, &on, sizeof on)) {
        const unsigned long code = WinsockErrorCode(CAsyncSocket::GetLastError());
        EndSync(QString::asprintf("Turning on broadcast failed with error %lu.", code));
        return false;
    }
    // Reset here and not in BroadcastHello, which ListenerDiscovery calls again on the same socket
    // for each retry.
    m_nBroadcasts = 0;
    return true;
}

bool CMobile_VantryDlg::BroadcastHello()
{
    // A lost broadcast is noticed as a missing answer.
    m_udpSocket.SendTo(kHello, sizeof kHello - 1, kDiscoveryPort, kBroadcastAddress);
    // The interval of this state is the time the listener gets to answer before the next
    // broadcast.
    StartTimer(SyncState::ListenerDiscovery);
    ++m_nBroadcasts;
    m_progress->SetRange(0, GetConfigInt(QStringLiteral("ListenerRetries")));
    m_progress->SetPos(m_nBroadcasts);
    return true;
}

// Makes one read per broadcast. With ListenerRetries at 3, the first broadcast sets the count to
// 1, two silent ticks raise it to 2 and 3, and the third silent tick ends the sync.
bool CMobile_VantryDlg::ListenerDiscovery()
{
    // Zeroed so that comparing 12 bytes of a shorter answer meets NULs and not leftover stack
    // contents.
    char answer[kDatagramSize] = {};
    std::string sender;
    unsigned senderPort = 0;
    const int received = m_udpSocket.ReceiveFrom(answer, kDatagramSize, sender, senderPort);
    // An empty datagram, nothing arrived yet and a failed read are all treated alike, as no
    // answer.
    if (received <= 0) {
        if (m_nBroadcasts < GetConfigInt(QStringLiteral("ListenerRetries")))
            BroadcastHello();
        else
            EndSync(QStringLiteral("Unable to connect."));
        return false;
    }
    // Only the start has to match, so text after the greeting is accepted. The sender's address,
    // not the answer's content, becomes the listener's address.
    if (std::memcmp(answer, kHelloAnswer, kHelloAnswerSize) == 0) {
        m_strListenerIP = QString::fromStdString(sender);
        SetOperationText(QStringLiteral("Found Listener. Connecting..."));
        StartTimer(SyncState::ConnectToListener);
        return false;
    }
    // The length is bounded by the bytes received because a datagram that fills the buffer has no
    // NUL. Unlike the greeting, the busy answer must match as a whole.
    const std::string_view upToNul(answer, strnlen(answer, static_cast<size_t>(received)));
    if (upToNul == kBusy) {
        EndSync(QStringLiteral("Another Sync operation is in progress with the Zelvo software. Please try again later."));
        return false;
    }
    EndSync(QStringLiteral("Recevied unknown response from Listener."));
    return false;
}

bool CMobile_VantryDlg::LookUpListenerAddress()
{
    const LookupSettings& lookup = theApp.GetLookupSettings();
    if (lookup.baseAddress.isEmpty() || lookup.key.isEmpty()) {
        EndSync(QStringLiteral("Failed to look up Listener IP address."));
        return false;
    }
    // The key is percent-encoded so that a character such as & or + in it cannot split or change
    // the query.
    const QString url = lookup.baseAddress
        + QString::asprintf("/ip/ip_get.php?user_id=%d&key=", ReadInt(theApp.m_strUserNo))
        + QString::fromLatin1(QUrl::toPercentEncoding(lookup.key));
    HttpGet request(url.toStdString());
    // A failed request leaves the body empty, which is no address.
    request.SendHttpRequest();
    const std::string& body = request.GetResponseContent();
    m_strListenerIP = Cp1252ToQString(body);
    // Tested before the address check, which would refuse this text too but with the general
    // message.
    if (m_strListenerIP == QLatin1String("ERROR:NOT_FOUND")) {
        EndSync(QStringLiteral("No IP address for the requested user number."));
        return false;
    }
    uint32_t address = 0;
    // Only the verdict matters here; the parsed address is not used, and the connect takes the
    // text.
    if (!IsValidIPv4Address(QStringToCp1252(m_strListenerIP).c_str(), address)) {
        EndSync(QStringLiteral("Failed to look up Listener IP address."));
        return false;
    }
    return true;
}
