/*
 * Drives one non-blocking IPv4 socket from the Qt event loop and turns readiness into virtual
 * notifications. Create or Accept passes a descriptor to Attach; Listen, Accept and Connect then
 * start the watching. OnReadable switches the read notifier off before it notifies, and the
 * handler's own Accept or Receive call brings it back. Results known at once go through zero-delay
 * timers that carry the handle's serial, so one queued for an earlier handle is dropped. Failed
 * calls leave their errno value in a per-thread variable.
 */
#include "CAsyncSocket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Success does not reset it, so it tells something only right after a call that reported failure.
thread_local int t_lastError = 0;

// A full process or system file table, or no kernel memory: the waiting connection stays queued,
// so accepting again at once would fail again at once.
constexpr int kAcceptPauseMs = 100;

bool Fail(int error)
{
    t_lastError = error;
    return false;
}

int FailedCount(int error)
{
    t_lastError = error;
    return CAsyncSocket::SOCKET_ERROR;
}

// Takes the pointer by reference and clears it: a second call does nothing, and the next watch
// builds a new notifier.
void DropNotifier(QSocketNotifier*& notifier, QObject* receiver)
{
    if (!notifier)
        return;
    // The notifier may be the one whose notification is running now: it goes once that has returned.
    notifier->setEnabled(false);
    // Deletion waits for the event loop, so the notifier may outlive the descriptor; without its
    // connection it can no longer call the receiver.
    notifier->disconnect(receiver);
    notifier->deleteLater();
    notifier = nullptr;
}

bool IsResourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Empty text becomes INADDR_ANY, which suits binding but names no peer, so Connect and SendTo turn
// empty text away before they call this.
bool MakeAddress(const std::string& address, unsigned port, sockaddr_in& out)
{
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    if (address.empty()) {
        out.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}
}

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket()
{
    Close();
}

int CAsyncSocket::GetLastError()
{
    return t_lastError;
}

bool CAsyncSocket::IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool CAsyncSocket::Create(unsigned port, const std::string& address, int socketType)
{
    if (m_fd >= 0)
        return Fail(EISCONN);
    sockaddr_in local;
    if (!MakeAddress(address, port, local))
        return Fail(EADDRNOTAVAIL);
    // Both flags are set as the socket is made, leaving no moment in which a program started by
    // another thread could inherit it.
    const int fd = socket(AF_INET, socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail(errno);
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }
    Attach(fd);
    return true;
}

bool CAsyncSocket::Listen(int backlog)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (listen(m_fd, backlog) != 0)
        return Fail(errno);
    // Set before the watch starts, because OnReadable chooses between OnAccept and OnReceive by
    // it.
    m_bListening = true;
    WatchReads();
    return true;
}

bool CAsyncSocket::Accept(CAsyncSocket& connected)
{
    if (m_fd < 0 || !m_bListening)
        return Fail(EINVAL);
    if (connected.m_fd >= 0)
        return Fail(EISCONN);
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Saved before the rearming below, whose calls may change errno.
    const int error = errno;
    if (fd < 0 && IsResourceShortage(error))
        RearmAcceptsAfterPause();
    else
        RearmReads();
    if (fd < 0)
        return Fail(error);
    // An accepted socket leaves m_bPeekForClose false: its end of file is found by Receive
    // returning 0, not by a peek.
    connected.Attach(fd);
    connected.WatchReads();
    return true;
}

bool CAsyncSocket::Connect(const std::string& address, unsigned port)
{
    if (m_fd < 0)
        return Fail(EBADF);
    sockaddr_in peer;
    if (address.empty() || !MakeAddress(address, port, peer))
        return Fail(EADDRNOTAVAIL);
    // An interrupted connect goes on in the background, like one in progress.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        m_bPeekForClose = true;
        WatchReads();
        // Posted rather than called, so OnConnect runs only after Connect has returned to its
        // caller.
        PostConnectResult(0);
        return true;
    }
    const int error = errno;
    if (error == EINPROGRESS || error == EINTR) {
        WatchConnect();
        return Fail(EINPROGRESS);
    }
    return Fail(error);
}

int CAsyncSocket::Send(const void* data, int length, int flags)
{
    if (m_fd < 0)
        return FailedCount(EBADF);
    ssize_t sent;
    do
        sent = send(m_fd, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    const int error = errno;
    // If 600 of 1000 bytes are taken, this asks for OnSend and 600 is returned; nothing is
    // buffered here, so the caller keeps the other 400 and sends them again itself.
    if (sent < length && (sent >= 0 || IsWouldBlock(error)))
        WatchSends();
    if (sent < 0)
        return FailedCount(error);
    return static_cast<int>(sent);
}

int CAsyncSocket::SendTo(const void* data, int length, unsigned port, const std::string& address, int flags)
{
    if (m_fd < 0)
        return FailedCount(EBADF);
    sockaddr_in to;
    if (address.empty() || !MakeAddress(address, port, to))
        return FailedCount(EADDRNOTAVAIL);
    ssize_t sent;
    do
        sent = sendto(m_fd, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    while (sent < 0 && errno == EINTR);
    // Unlike Send, a would-block here starts no write watch; the caller has to try again by
    // itself.
    if (sent < 0)
        return FailedCount(errno);
    return static_cast<int>(sent);
}

int CAsyncSocket::ReceiveFrom(void* buffer, int length, std::string& address, unsigned& port, int flags)
{
    if (m_fd < 0)
        return FailedCount(EBADF);
    sockaddr_in from{};
    socklen_t size = sizeof from;
    ssize_t received;
    // MSG_TRUNC makes the kernel tell the datagram's whole length, so a cut one is recognised.
    do
        received = recvfrom(m_fd, buffer, static_cast<size_t>(length), flags | MSG_TRUNC,
                            reinterpret_cast<sockaddr*>(&from), &size);
    while (received < 0 && errno == EINTR);
    if (received < 0)
        return FailedCount(errno);
    // With room for 512 bytes and a datagram of 700, received is 700 and the call fails, leaving
    // address and port untouched.
    if (received > length)
        return FailedCount(EMSGSIZE);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    address = text;
    port = ntohs(from.sin_port);
    return static_cast<int>(received);
}

int CAsyncSocket::Receive(void* buffer, int length, int flags)
{
    if (m_fd < 0)
        return FailedCount(EBADF);
    ssize_t received;
    do
        received = recv(m_fd, buffer, static_cast<size_t>(length), flags);
    while (received < 0 && errno == EINTR);
    const int error = errno;
    // Would-block is no end: the notifier goes back on, and bytes left unread make it fire again.
    if (received > 0 || (received < 0 && IsWouldBlock(error))) {
        RearmReads();
    } else {
        // A socket at end of file or in error stays readable for ever: listening on would spin.
        StopReads();
        // Posted, as OnClose may destroy the object while this call still has to return its
        // result.
        PostClose(received == 0 ? 0 : error);
    }
    if (received < 0)
        return FailedCount(error);
    return static_cast<int>(received);
}

// The notifiers go before the descriptor is closed: its number can be reused at once, and a live
// notifier would then watch a stranger's descriptor. The serial stays as it is, which is why
// posted results also check m_fd.
void CAsyncSocket::Close()
{
    StopReads();
    StopConnectWatch();
    StopSendWatch();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_bListening = false;
    m_bPeekForClose = false;
}

bool CAsyncSocket::SetSockOpt(int option, const void* value, int length, int level)
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (setsockopt(m_fd, level, option, value, static_cast<socklen_t>(length)) != 0)
        return Fail(errno);
    return true;
}

// After Create with port 0 this yields the port the system picked.
bool CAsyncSocket::GetSockName(std::string& address, unsigned& port) const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (m_fd < 0)
        return Fail(EBADF);
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return Fail(errno);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    address = text;
    port = ntohs(local.sin_port);
    return true;
}

void CAsyncSocket::OnAccept(int)
{
}

void CAsyncSocket::OnConnect(int)
{
}

void CAsyncSocket::OnReceive(int)
{
}

void CAsyncSocket::OnSend(int)
{
}

void CAsyncSocket::OnClose(int)
{
}

// A new serial outdates every timer started for the previous handle, and the cleared flag lets
// this handle report its own close.
void CAsyncSocket::Attach(int fd)
{
    m_fd = fd;
    ++m_nHandleSerial;
    m_bClosePosted = false;
}

void CAsyncSocket::WatchReads()
{
    if (m_pReadNotifier)
        return;
    m_pReadNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    connect(m_pReadNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
}

// Does nothing once StopReads has dropped the notifier, so a later Receive cannot restart
// notifications after end of file.
void CAsyncSocket::RearmReads()
{
    if (m_pReadNotifier)
        m_pReadNotifier->setEnabled(true);
}

void CAsyncSocket::ResumeReceiveNotifications()
{
    RearmReads();
}

void CAsyncSocket::RearmAcceptsAfterPause()
{
    const unsigned serial = m_nHandleSerial;
    QTimer::singleShot(kAcceptPauseMs, this, [this, serial] {
        // A handle closed and replaced during the pause has another serial, so this timer leaves
        // the new one's notifier alone.
        if (serial == m_nHandleSerial)
            RearmReads();
    });
}

void CAsyncSocket::StopReads()
{
    DropNotifier(m_pReadNotifier, this);
}

void CAsyncSocket::OnReadable()
{
    // Off before the handler runs, not after: an Accept or Receive inside it switches the notifier
    // on, and that must last.
    m_pReadNotifier->setEnabled(false);
    if (m_bPeekForClose)
        OnPeerReadable();
    else if (m_bListening)
        OnAccept(0);
    else
        OnReceive(0);
    // The notification may have destroyed this object: nothing may follow here.
}

void CAsyncSocket::PostClose(int errorCode)
{
    // Repeated Receive calls at end of file would otherwise each queue an OnClose.
    if (m_bClosePosted)
        return;
    m_bClosePosted = true;
    const unsigned serial = m_nHandleSerial;
    QTimer::singleShot(0, this, [this, serial, errorCode] {
        if (serial == m_nHandleSerial && m_fd >= 0)
            OnClose(errorCode);
    });
}

void CAsyncSocket::OnPeerReadable()
{
    // MSG_PEEK leaves the byte queued, so the Receive that follows still gets it.
    char next;
    ssize_t peeked;
    do
        peeked = recv(m_fd, &next, 1, MSG_PEEK);
    while (peeked < 0 && errno == EINTR);
    const int error = errno;
    if (peeked > 0) {
        // Data first: the notifier stays off until Receive has taken some of it.
        OnReceive(0);
        return;
    }
    // Readable, yet nothing to read: no handler is called that could rearm, so it is done here.
    if (peeked < 0 && IsWouldBlock(error)) {
        RearmReads();
        return;
    }
    StopReads();
    // Set before OnClose, so that a Receive made inside it posts no second one.
    m_bClosePosted = true;
    OnClose(peeked == 0 ? 0 : error);
    // The notification may have destroyed this object: nothing may follow here.
}

// A pending connect shows its end by the socket becoming writable, hence a write notifier.
void CAsyncSocket::WatchConnect()
{
    StopConnectWatch();
    m_pConnectNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write);
    connect(m_pConnectNotifier, &QSocketNotifier::activated, this, [this] { OnConnectReady(); });
}

void CAsyncSocket::StopConnectWatch()
{
    if (!m_pConnectNotifier)
        return;
    m_pConnectNotifier->setEnabled(false);
    m_pConnectNotifier->disconnect(this);
    m_pConnectNotifier->deleteLater();
    m_pConnectNotifier = nullptr;
}

void CAsyncSocket::PostConnectResult(int errorCode)
{
    const unsigned serial = m_nHandleSerial;
    QTimer::singleShot(0, this, [this, serial, errorCode] {
        if (serial == m_nHandleSerial && m_fd >= 0)
            OnConnect(errorCode);
    });
}

// The watch is dropped first, since a connected socket stays writable and would fire again and
// again. After a failure no read watch starts, so OnConnect is the only report.
void CAsyncSocket::OnConnectReady()
{
    // Writable once: the connection is made or has failed, and SO_ERROR tells which.
    StopConnectWatch();
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error == 0) {
        m_bPeekForClose = true;
        WatchReads();
    }
    OnConnect(error);
    // The notification may have destroyed this object: nothing may follow here.
}

// One notifier serves all short sends of a handle; OnWritable only disables it, so it must be
// enabled here each time.
void CAsyncSocket::WatchSends()
{
    if (!m_pSendNotifier) {
        m_pSendNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write);
        connect(m_pSendNotifier, &QSocketNotifier::activated, this, [this] { OnWritable(); });
    }
    m_pSendNotifier->setEnabled(true);
}

void CAsyncSocket::StopSendWatch()
{
    DropNotifier(m_pSendNotifier, this);
}

void CAsyncSocket::OnWritable()
{
    // Once per short send: the next one that is not taken whole asks again.
    m_pSendNotifier->setEnabled(false);
    // Called after the disabling, so a short Send inside the handler can ask for the next OnSend.
    OnSend(0);
    // The notification may have destroyed this object: nothing may follow here.
}
