/*
 * Runs the listening side of CAsyncSocket over real loopback connections made by a plain client on
 * the same thread. StartListener binds a free port and hooks OnAccept; a test then connects a
 * RawClient, and WaitForConnection pumps events until the accepted socket sits in m_accepted. From
 * there the test hooks that socket, lets the client write, close or reset, pumps again and
 * compares the counts and error codes the probe recorded. Notifications run from the pump, so
 * waits pump instead of sleeping, and a PumpFor after the expected event gives surplus
 * notifications time to show.
 */
#include "CAsyncSocket.h"

#include "EventPump.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// A plain blocking client, independent of the code under test.
class RawClient {
public:
    // The blocking connect returns before anyone has accepted, because the kernel finishes the
    // handshake from the listen backlog. That lets one thread connect here first and pump the
    // accept afterwards.
    explicit RawClient(unsigned port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawClient() { Close(); }
    bool Connected() const { return m_connected; }
    // A failed assertion leaves just this function; the calling test is marked failed but runs on.
    // MSG_NOSIGNAL turns a vanished peer into an error result instead of a SIGPIPE.
    void Write(const std::string& bytes) { ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        // Clearing the descriptor makes a second Close harmless; the destructor calls it again
        // after an explicit Close or Reset.
        m_fd = -1;
    }
    // Closes with a reset instead of an orderly end.
    void Reset()
    {
        // Linger switched on with zero seconds makes close drop the connection with a reset, which
        // the other side sees as ECONNRESET.
        const linger hard{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        Close();
    }
    // Everything the server sends until it closes or timeoutMs passes, events served meanwhile;
    // closed tells whether the end of file was seen.
    std::string ReadAll(int timeoutMs, bool& closed)
    {
        std::string got;
        closed = false;
        PumpUntil([&] {
            // The zero timeout keeps the predicate from blocking the pump; recv runs when poll has
            // found something to report.
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            // The assignment is also the return value, so end of file or a receive error ends the
            // pump at once, while received bytes keep it going.
            if (n <= 0)
                return closed = true;
            got.append(buffer, static_cast<size_t>(n));
            return false;
        }, timeoutMs);
        return got;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// A socket whose notifications run the hooks a test gives it, counting them.
class ProbeSocket : public CAsyncSocket {
public:
    // An empty hook is allowed: the notification is then counted and nothing is read, which some
    // tests use to leave data waiting.
    std::function<void(ProbeSocket&)> onAccept;
    std::function<void(ProbeSocket&)> onReceive;
    int accepts = 0;
    int receives = 0;
    std::vector<int> closes;

protected:
    void OnAccept(int) override
    {
        ++accepts;
        if (onAccept)
            onAccept(*this);
    }
    void OnReceive(int) override
    {
        // The count goes up before the hook, and the hook call comes last, because a hook may
        // delete this object and no member can be touched after that.
        ++receives;
        if (onReceive)
            onReceive(*this);
    }
    // Keeping the codes rather than a count lets a test check number and reason together: {0} is
    // one orderly close, {ECONNRESET} one reset.
    void OnClose(int error) override { closes.push_back(error); }
};

// Tests bind port 0, which asks the system for a free port; this reads back the one it gave.
unsigned LocalPort(const CAsyncSocket& socket)
{
    std::string address;
    unsigned port = 0;
    EXPECT_TRUE(socket.GetSockName(address, port));
    return port;
}

class AsyncSocketTest : public ::testing::Test {
protected:
    // A listener on a free loopback port that accepts every connection into `accepted`.
    void StartListener()
    {
        ASSERT_TRUE(m_listener.Create(0, "127.0.0.1"));
        ASSERT_TRUE(m_listener.Listen());
        m_port = LocalPort(m_listener);
        m_listener.onAccept = [this](ProbeSocket& listener) {
            auto connection = std::make_unique<ProbeSocket>();
            // When Accept fails, the new socket is destroyed at the end of the hook and m_accepted
            // stays as it was. The test that runs out of handles relies on this.
            if (listener.Accept(*connection))
                m_accepted.push_back(std::move(connection));
        };
    }
    // Returns at once if a connection is already stored, so a test waiting for a second one clears
    // m_accepted first. The vector holds pointers, so the reference survives later accepts but not
    // a clear.
    ProbeSocket& WaitForConnection()
    {
        EXPECT_TRUE(PumpUntil([&] { return !m_accepted.empty(); }, 60000));
        return *m_accepted.back();
    }

    ProbeSocket m_listener;
    unsigned m_port = 0;
    std::vector<std::unique_ptr<ProbeSocket>> m_accepted;
};

int Flags(int fd, int command)
{
    return fcntl(fd, command);
}
}

TEST_F(AsyncSocketTest, AcceptedConnectionIsNonBlockingAndCloseOnExec)
{
    StartListener();
    RawClient client(m_port);
    ASSERT_TRUE(client.Connected());
    ProbeSocket& connection = WaitForConnection();
    // On Linux an accepted socket doesn't inherit these flags from its listener, so both sockets
    // are checked. F_GETFL reads the status flags, F_GETFD the descriptor flags.
    EXPECT_TRUE(Flags(connection.GetSocketHandle(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(Flags(connection.GetSocketHandle(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(Flags(m_listener.GetSocketHandle(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(Flags(m_listener.GetSocketHandle(), F_GETFD) & FD_CLOEXEC);
}

TEST_F(AsyncSocketTest, NotifiesAgainWhileDataIsWaiting)
{
    StartListener();
    RawClient client(m_port);
    ProbeSocket& connection = WaitForConnection();
    std::string got;
    connection.onReceive = [&](ProbeSocket& s) {
        // The buffer is smaller than the data on purpose: 1000 bytes taken 100 at a time need ten
        // calls, and each call leaves the rest to a new notification.
        char buffer[100];
        const int n = s.Receive(buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<size_t>(n));
    };
    client.Write(std::string(1000, 'x'));
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 1000; }, 60000));
    EXPECT_EQ(connection.receives, 10);
    PumpFor(100);
    EXPECT_EQ(connection.receives, 10) << "no notification without data";
}

TEST_F(AsyncSocketTest, NoFurtherNotificationUntilReceiveIsCalled)
{
    StartListener();
    RawClient client(m_port);
    ProbeSocket& connection = WaitForConnection();
    client.Write("waiting");
    ASSERT_TRUE(PumpUntil([&] { return connection.receives > 0; }, 60000));
    PumpFor(300);
    EXPECT_EQ(connection.receives, 1);

    char buffer[4];
    // Four of the seven bytes are taken and three stay. They bring the second notification, and
    // since nobody reads after it, the count stays at 2.
    EXPECT_EQ(connection.Receive(buffer, sizeof buffer), 4);
    EXPECT_TRUE(PumpUntil([&] { return connection.receives > 1; }, 60000)) << "the receive re-arms while data is left";
    PumpFor(50);
    EXPECT_EQ(connection.receives, 2);
}

TEST_F(AsyncSocketTest, EndOfFileStopsNotificationsAndReportsCloseOnce)
{
    StartListener();
    RawClient client(m_port);
    ProbeSocket& connection = WaitForConnection();
    std::vector<int> results;
    connection.onReceive = [&](ProbeSocket& s) {
        char buffer[16];
        results.push_back(s.Receive(buffer, sizeof buffer));
    };
    client.Write("abc");
    client.Close();
    ASSERT_TRUE(PumpUntil([&] { return !connection.closes.empty(); }, 60000));
    PumpFor(300);
    // The 3 is "abc"; the 0 is the end of file, which arrives through a notification of its own
    // before OnClose reports the orderly end.
    EXPECT_EQ(results, (std::vector<int>{3, 0}));
    EXPECT_EQ(connection.closes, std::vector<int>{0});
    EXPECT_NE(connection.GetSocketHandle(), -1) << "the object keeps its handle";

    char buffer[16];
    // Reading again at the end of file gives 0 again and must not re-arm anything: a closed stream
    // stays readable, so an armed notifier would fire on every pump.
    EXPECT_EQ(connection.Receive(buffer, sizeof buffer), 0);
    PumpFor(50);
    EXPECT_EQ(connection.receives, 2);
    EXPECT_EQ(connection.closes.size(), 1u);
}

TEST_F(AsyncSocketTest, ResetByPeerIsAHardErrorWithoutSpinning)
{
    StartListener();
    RawClient client(m_port);
    ProbeSocket& connection = WaitForConnection();
    std::vector<int> errors;
    connection.onReceive = [&](ProbeSocket& s) {
        char buffer[16];
        if (s.Receive(buffer, sizeof buffer) == CAsyncSocket::SOCKET_ERROR)
            errors.push_back(CAsyncSocket::GetLastError());
    };
    client.Reset();
    ASSERT_TRUE(PumpUntil([&] { return !connection.closes.empty(); }, 60000));
    PumpFor(300);
    // One notification, one failed Receive, and the same error handed to OnClose. A broken socket
    // polls as ready from then on, so the 300 ms of pumping would expose a notifier left armed.
    EXPECT_EQ(errors, std::vector<int>{ECONNRESET});
    EXPECT_EQ(connection.receives, 1);
    EXPECT_EQ(connection.closes, std::vector<int>{ECONNRESET});
}

TEST_F(AsyncSocketTest, SendToAClosedPeerFailsWithoutSignal)
{
    StartListener();
    RawClient client(m_port);
    ProbeSocket& connection = WaitForConnection();
    client.Close();
    PumpFor(50);
    // The test runner may have left SIGPIPE ignored; the program gets the default, which kills.
    const auto previous = signal(SIGPIPE, SIG_DFL);
    const std::string text = "LINK_COMPLETE";
    int result = 0;
    // The kernel accepts the first send, as the peer's close has so far ended one direction only.
    // The reset it provokes makes a later send fail, hence up to three tries with a pump in
    // between.
    for (int i = 0; i < 3 && result != CAsyncSocket::SOCKET_ERROR; ++i) {
        result = connection.Send(text.data(), static_cast<int>(text.size()));
        PumpFor(20);  // the peer answers the first send with a reset
    }
    signal(SIGPIPE, previous);
    EXPECT_EQ(result, CAsyncSocket::SOCKET_ERROR);
    const int error = CAsyncSocket::GetLastError();
    // Which of the two errors appears depends on how the connection stood when the reset came in;
    // neither may pass for a full buffer.
    EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
    EXPECT_FALSE(CAsyncSocket::IsWouldBlock(error));
}

TEST_F(AsyncSocketTest, FullSendBufferIsWouldBlock)
{
    StartListener();
    RawClient client(m_port);
    ProbeSocket& connection = WaitForConnection();
    const std::string chunk(65536, 'z');
    int result = 0;
    // The client doesn't read, so its receive buffer and this send buffer fill up. A short send
    // keeps the loop going. The bound of 10000 chunks, about 655 MB, ends the test if no send ever
    // fails.
    for (int i = 0; i < 10000 && result != CAsyncSocket::SOCKET_ERROR; ++i)
        result = connection.Send(chunk.data(), static_cast<int>(chunk.size()));
    ASSERT_EQ(result, CAsyncSocket::SOCKET_ERROR);
    EXPECT_TRUE(CAsyncSocket::IsWouldBlock(CAsyncSocket::GetLastError()));
}

TEST_F(AsyncSocketTest, PortInUseFailsToBind)
{
    StartListener();
    ProbeSocket second;
    EXPECT_FALSE(second.Create(m_port, "127.0.0.1"));
    EXPECT_EQ(CAsyncSocket::GetLastError(), EADDRINUSE);
    // A failed Create must leave no handle behind, which is also why Listen then fails.
    EXPECT_EQ(second.GetSocketHandle(), -1);
    EXPECT_FALSE(second.Listen());
}

TEST_F(AsyncSocketTest, AddressThatIsNoIpv4TextFails)
{
    ProbeSocket socket;
    // Host names are not resolved, and 300 is out of range for one part of an address. The last
    // line shows that the same object can still be created after two failures.
    EXPECT_FALSE(socket.Create(0, "localhost"));
    EXPECT_FALSE(socket.Create(0, "300.1.1.1"));
    EXPECT_TRUE(socket.Create(0, "0.0.0.0"));
}

TEST_F(AsyncSocketTest, ListensAgainOnTheSamePortRightAfterClose)
{
    StartListener();
    {
        RawClient client(m_port);
        ProbeSocket& connection = WaitForConnection();
        // The side that closes first keeps the port in TIME_WAIT.
        connection.Close();
        bool closed = false;
        // Waiting for the end of file before the client closes keeps the order of the two closes,
        // so the TIME_WAIT falls on the server's port.
        client.ReadAll(60000, closed);
        EXPECT_TRUE(closed);
    }
    // The accepted sockets and the listener go first, so nothing but the finished connection still
    // holds the port when it is bound again.
    m_accepted.clear();
    m_listener.Close();

    ProbeSocket again;
    // On Linux, binding a port with a connection in TIME_WAIT fails with EADDRINUSE unless
    // SO_REUSEADDR is set, so this would break if Create stopped setting it.
    ASSERT_TRUE(again.Create(m_port, "127.0.0.1")) << CAsyncSocket::GetLastError();
    EXPECT_TRUE(again.Listen());
}

TEST_F(AsyncSocketTest, ConnectionMayDestroyItselfInsideItsNotification)
{
    StartListener();
    RawClient client(m_port);
    WaitForConnection();
    bool destroyed = false;
    m_accepted.back()->onReceive = [&](ProbeSocket& s) {
        char buffer[16];
        s.Receive(buffer, sizeof buffer);
        // The captures live inside the hook, and clear() frees the hook together with its socket.
        // A pointer copied to the stack beforehand can still be used after that.
        bool* done = &destroyed;  // this hook dies with s
        m_accepted.clear();       // deletes s while its notification runs
        *done = true;
    };
    client.Write("DISCONNECT");
    ASSERT_TRUE(PumpUntil([&] { return destroyed; }, 60000));
    bool closed = false;
    client.ReadAll(60000, closed);
    EXPECT_TRUE(closed) << "the handle is closed at once";
}

TEST_F(AsyncSocketTest, AcceptPausesWhenTheProcessIsOutOfHandles)
{
    StartListener();
    // One connection taken while handles are free: the sanitizer build's type check needs a
    // descriptor of its own the first time it meets the notifier, and would have none below.
    RawClient first(m_port);
    ASSERT_TRUE(first.Connected());
    WaitForConnection();
    // Emptied so that the later checks and the last WaitForConnection speak about the second
    // connection alone.
    m_accepted.clear();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Connected before the handles run out, as the client needs one itself; its connection then
    // waits in the backlog.
    RawClient client(m_port);
    ASSERT_TRUE(client.Connected());
    // No handle is free for the accepted connection.
    rlimit tight = saved;
    // A low soft limit keeps the fill loop short. The hard limit is unchanged, so the old value
    // can be restored without privileges.
    tight.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;
    // Duplicates descriptor 0 until no number is left; errno then comes from the dup that failed.
    for (int fd; (fd = dup(0)) >= 0;)
        fillers.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    // However late a loaded machine serves the first try, the retries then come at the pause's pace.
    const bool triedOnce = PumpUntil([&] { return m_listener.accepts > 1; }, 60000);
    // The first connection brought accepts to 1, so a count above 1 means that a try without
    // handles has been made.
    const int triesBefore = m_listener.accepts;
    PumpFor(350);
    // The leading 1 is the try that ended the wait. With 2 accepts before the 350 ms and 5 after,
    // it gives 1 + 5 - 2 = 4. A wait that timed out gives 0 and fails the lower bound.
    const int failedAccepts = triedOnce ? 1 + m_listener.accepts - triesBefore : 0;
    for (int fd : fillers)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_GE(failedAccepts, 1);
    EXPECT_LE(failedAccepts, 5) << "accept is retried after a pause, not in a busy loop";
    EXPECT_TRUE(m_accepted.empty());
    // Failed accepts must not lose the connection: it is still in the backlog and is taken once
    // handles are free again.
    WaitForConnection();
    EXPECT_EQ(m_accepted.size(), 1u);
}
