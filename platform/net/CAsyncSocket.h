#pragma once

#include <QObject>

#include <sys/socket.h>

#include <string>

class QSocketNotifier;

// An asynchronous socket in the shape of the framework's: the object is created first and gets its
// handle from Create or Accept; readiness arrives as virtual notifications on the UI thread.
//
// Notifications follow the framework's re-enabling rule: after OnAccept or OnReceive no further one
// comes until Accept or Receive (or ResumeReceiveNotifications) has been called, and then another comes at once while a connection
// or data is still waiting. End of file or a hard receive error stops them for good and posts one
// OnClose. When the process is out of handles, accepting is tried again after a short pause
// rather than at once. Handles are non-blocking and close-on-exec; sends never raise SIGPIPE.
//
// A notification may destroy its own object (delete this, or its owner deleting it): the handle is
// closed at once and nothing touches the object afterwards.
//
// Client side: Connect starts a connection; OnConnect reports its outcome once, on the UI thread.
// A connected client's socket reports OnClose only once the peer's end of file is next in line,
// that is after every byte received before it has been taken with Receive, as the framework's
// close notification came after the data. Datagram sockets get no notifications: they are polled.
//
// A stream Send that the socket does not take whole (would block, or took only part) asks for one
// OnSend, which comes once the socket has room again.
class CAsyncSocket : public QObject {
public:
    // The value failed calls return, as the framework's SOCKET_ERROR.
    static constexpr int SOCKET_ERROR = -1;

    CAsyncSocket();
    ~CAsyncSocket() override;
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // Makes a stream handle and binds it to port on address (dotted IPv4 text; empty = every local
    // interface). SO_REUSEADDR is set first, so a port freed a moment ago can be bound again.
    // A failed bind closes the handle again, keeping its error.
    bool Create(unsigned port = 0, const std::string& address = {}, int socketType = SOCK_STREAM);
    bool Listen(int backlog = 5);
    // Accepts a waiting connection into connected, which must hold no handle yet.
    bool Accept(CAsyncSocket& connected);
    // Starts a connection to address (dotted IPv4 text; no name lookup) and port. True when it is
    // made at once; otherwise false with the error, EINPROGRESS while it is pending. When made at
    // once or pending, OnConnect follows with the outcome.
    bool Connect(const std::string& address, unsigned port);
    // Bytes sent, or SOCKET_ERROR.
    int Send(const void* data, int length, int flags = 0);
    // One datagram to address (dotted IPv4 text) and port. Bytes sent, or SOCKET_ERROR.
    int SendTo(const void* data, int length, unsigned port, const std::string& address, int flags = 0);
    // One datagram and its sender. A datagram longer than length is taken off the socket and
    // fails with EMSGSIZE, as the framework's did, instead of coming back cut short.
    int ReceiveFrom(void* buffer, int length, std::string& address, unsigned& port, int flags = 0);
    // Bytes received, 0 when the peer has closed, or SOCKET_ERROR.
    int Receive(void* buffer, int length, int flags = 0);
    void Close();
    bool SetSockOpt(int option, const void* value, int length, int level = SOL_SOCKET);

    // The local address and port the handle is bound to.
    bool GetSockName(std::string& address, unsigned& port) const;
    int GetSocketHandle() const { return m_fd; }

    // The error of the calling thread's last failed socket call (an errno value).
    static int GetLastError();
    static bool IsWouldBlock(int error);

protected:
    // Asks for the next OnReceive without a Receive: one that left the data waiting gets called
    // again at once while data is still there.
    void ResumeReceiveNotifications();

    virtual void OnAccept(int errorCode);
    virtual void OnConnect(int errorCode);
    virtual void OnReceive(int errorCode);
    virtual void OnSend(int errorCode);
    virtual void OnClose(int errorCode);

private:
    void Attach(int fd);
    void WatchReads();
    void RearmReads();
    void RearmAcceptsAfterPause();
    void StopReads();
    void OnReadable();
    void PostClose(int errorCode);
    void WatchConnect();
    void StopConnectWatch();
    void PostConnectResult(int errorCode);
    void OnConnectReady();
    void OnPeerReadable();
    void WatchSends();
    void StopSendWatch();
    void OnWritable();

    int m_fd = -1;
    // Told apart from the handles before it, so a late queued call never reaches a newer one.
    unsigned m_nHandleSerial = 0;
    bool m_bListening = false;
    bool m_bClosePosted = false;
    // A connected client: readable means data or the peer's end, told apart by a peek.
    bool m_bPeekForClose = false;
    QSocketNotifier* m_pReadNotifier = nullptr;
    QSocketNotifier* m_pConnectNotifier = nullptr;
    QSocketNotifier* m_pSendNotifier = nullptr;
};
