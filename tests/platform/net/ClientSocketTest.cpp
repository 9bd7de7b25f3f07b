/*
 * Checks CAsyncSocket as a connecting TCP client and as a datagram socket, with plain system
 * sockets or a second CAsyncSocket at the other end. ClientProbe records each notification without
 * reading, so a test decides when data is taken. The stream tests start Connect, have RawServer
 * accept where they need its end, pump until OnConnect has reported, and then write, close or
 * drain to see which notifications follow. The datagram tests don't pump: they poll the handle or
 * call ReceiveFrom directly.
 */
#include "CAsyncSocket.h"

#include "EventPump.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {
// A plain listening socket on a free loopback port, independent of the code under test.
class RawServer {
public:
    // The port stays zero for bind, so the system picks one and getsockname reads it back.
    // Listening starts here, so a client can connect before Accept is called.
    RawServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        listen(m_fd, 5);
        socklen_t size = sizeof local;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &size);
        m_port = ntohs(local.sin_port);
    }
    ~RawServer()
    {
        if (m_connection >= 0)
            close(m_connection);
        close(m_fd);
    }
    unsigned Port() const { return m_port; }
    // This accept blocks, so it has to come after the client's Connect; on the same thread,
    // nothing else could bring a connection while it waits.
    void Accept() { m_connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }
    void Write(const std::string& bytes) { ASSERT_EQ(send(m_connection, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    void CloseConnection()
    {
        close(m_connection);
        // Keeps the destructor from closing a descriptor number that may by then belong to
        // something else.
        m_connection = -1;
    }
    // Reads whatever has arrived; how many bytes that was.
    size_t Drain()
    {
        size_t drained = 0;
        char buffer[65536];
        ssize_t n;
        // MSG_DONTWAIT ends the loop once nothing more has arrived, so this can be called from
        // inside a pump predicate. End of file and errors end it too.
        while ((n = recv(m_connection, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            drained += size_t(n);
        return drained;
    }

private:
    int m_fd = -1;
    int m_connection = -1;
    unsigned m_port = 0;
};

// A port nothing listens on: bound, never listening, so a connect there is refused.
class ClosedPort {
public:
    // The socket stays open for the object's lifetime, which keeps the system from handing the
    // port to a program that would listen on it.
    ClosedPort()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t size = sizeof local;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &size);
        m_port = ntohs(local.sin_port);
    }
    ~ClosedPort() { close(m_fd); }
    unsigned Port() const { return m_port; }

private:
    int m_fd = -1;
    unsigned m_port = 0;
};

class ClientProbe : public CAsyncSocket {
public:
    std::vector<int> connects;
    std::vector<int> closes;
    int receives = 0;
    int sends = 0;
    std::string taken;

    // Takes what has arrived, as the sync socket does once a tick.
    int Take()
    {
        char buffer[64];
        // The result is passed on unchanged, so the caller can tell bytes, end of file (0) and
        // SOCKET_ERROR apart; taken grows by received bytes alone.
        const int n = Receive(buffer, sizeof buffer);
        if (n > 0)
            taken.append(buffer, static_cast<size_t>(n));
        return n;
    }

protected:
    void OnConnect(int error) override { connects.push_back(error); }
    // Leaves the data unread, so a test can see that no second notification comes until Take is
    // called.
    void OnReceive(int) override { ++receives; }
    void OnSend(int) override { ++sends; }
    void OnClose(int error) override { closes.push_back(error); }
};

int NoDelay(int fd)
{
    // Starting at -1 tells a failed getsockopt from an option that is off, which reads 0.
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size);
    return value;
}
}

TEST(ClientSocketTest, ConnectIsPendingThenReportedOnce)
{
    RawServer server;
    ClientProbe client;
    ASSERT_TRUE(client.Create());
    // Even on loopback a non-blocking connect may finish at once or stay pending, so both are
    // accepted here; OnConnect must report in either case.
    const bool atOnce = client.Connect("127.0.0.1", server.Port());
    if (!atOnce) {
        EXPECT_EQ(CAsyncSocket::GetLastError(), EINPROGRESS);
    }
    ASSERT_TRUE(PumpUntil([&] { return !client.connects.empty(); }, 60000));
    PumpFor(100);
    // A connected socket with an empty send buffer is writable all the time, so a write notifier
    // left on would add reports during the 100 ms pump.
    EXPECT_EQ(client.connects, std::vector<int>{0}) << "one report, no spinning write notifier";
    EXPECT_TRUE(fcntl(client.GetSocketHandle(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(client.GetSocketHandle(), F_GETFD) & FD_CLOEXEC);
}

TEST(ClientSocketTest, ASendNotTakenWholeAsksForOneOnSendOnceThereIsRoom)
{
    RawServer server;
    ClientProbe client;
    ASSERT_TRUE(client.Create());
    client.Connect("127.0.0.1", server.Port());
    // This works without pumping: Connect has already started the handshake, and the kernel
    // completes it by itself.
    server.Accept();
    ASSERT_TRUE(PumpUntil([&] { return !client.connects.empty(); }, 60000));
    EXPECT_EQ(client.Send("taken", 5), 5);
    PumpFor(50);
    EXPECT_EQ(client.sends, 0) << "a send taken whole asks for nothing";

    const std::string chunk(65536, 'z');
    // Starts at the full size so that the loop is entered. A result of 65536 goes on; a short
    // count or SOCKET_ERROR means the buffer is full and ends it.
    int result = int(chunk.size());
    for (int i = 0; i < 10000 && result == int(chunk.size()); ++i)
        result = client.Send(chunk.data(), int(chunk.size()));
    ASSERT_NE(result, int(chunk.size())) << "the send buffer never filled";
    PumpFor(100);
    EXPECT_EQ(client.sends, 0) << "no room yet";
    // Draining inside the predicate makes room bit by bit: the kernel moves more of the client's
    // buffered data across after each read, until the client may send again.
    ASSERT_TRUE(PumpUntil([&] { server.Drain(); return client.sends > 0; }, 60000));
    PumpFor(100);
    server.Drain();
    // Nothing is sent after the short send, so one OnSend is owed, however long the socket then
    // stays writable.
    EXPECT_EQ(client.sends, 1) << "once per short send, not while the socket stays writable";
}

TEST(ClientSocketTest, RefusedConnectIsReportedThroughOnConnect)
{
    ClosedPort port;
    ClientProbe client;
    ASSERT_TRUE(client.Create());
    EXPECT_FALSE(client.Connect("127.0.0.1", port.Port()));
    // The refusal is not known yet when Connect returns; it looks like any pending connect, and
    // the real error comes through OnConnect.
    EXPECT_EQ(CAsyncSocket::GetLastError(), EINPROGRESS);
    ASSERT_TRUE(PumpUntil([&] { return !client.connects.empty(); }, 60000));
    PumpFor(100);
    EXPECT_EQ(client.connects, std::vector<int>{ECONNREFUSED});
    EXPECT_TRUE(client.closes.empty()) << "a connection never made is never closed by the peer";
}

TEST(ClientSocketTest, AddressThatIsNoIpv4TextFailsAtOnce)
{
    // The case with a trailing newline shows that the whole text must be an address, not just its
    // beginning. Each case gets a fresh socket.
    for (const char* address : {"", "localhost", "127.0.0.1\n", "300.1.1.1"}) {
        ClientProbe client;
        ASSERT_TRUE(client.Create());
        EXPECT_FALSE(client.Connect(address, 8001)) << address;
        EXPECT_EQ(CAsyncSocket::GetLastError(), EADDRNOTAVAIL) << address;
        // Time for a stray report to show: a connect that fails at once must not be reported a
        // second time through OnConnect.
        PumpFor(20);
        EXPECT_TRUE(client.connects.empty()) << address;
    }
}

TEST(ClientSocketTest, CloseComesOnlyAfterTheDataIsTaken)
{
    RawServer server;
    ClientProbe client;
    ASSERT_TRUE(client.Create());
    client.Connect("127.0.0.1", server.Port());
    server.Accept();
    ASSERT_TRUE(PumpUntil([&] { return !client.connects.empty(); }, 60000));
    // The terminating zero is added as a character of its own because the string built from the
    // literal stops before it. That makes 27 + 1 = 28 bytes.
    server.Write(std::string("REQUEST_DENIED|NO_MORE_DATA") + '\0');
    // Closing right behind the data puts both in the client's queue, so the close is already
    // waiting while the data is still unread.
    server.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return client.receives > 0; }, 60000));
    PumpFor(200);
    EXPECT_TRUE(client.closes.empty()) << "the data comes first";
    EXPECT_EQ(client.receives, 1) << "no further notification while the data waits";

    // All 28 bytes fit the 64-byte buffer of one Take. That call lets notifications go on, and the
    // end of file then arrives as OnClose without another read.
    EXPECT_EQ(client.Take(), 28);
    ASSERT_TRUE(PumpUntil([&] { return !client.closes.empty(); }, 60000));
    EXPECT_EQ(client.closes, std::vector<int>{0});
    EXPECT_EQ(client.taken, std::string("REQUEST_DENIED|NO_MORE_DATA") + '\0');
}

TEST(ClientSocketTest, PeerCloseWithoutDataIsReportedOnce)
{
    RawServer server;
    ClientProbe client;
    ASSERT_TRUE(client.Create());
    client.Connect("127.0.0.1", server.Port());
    server.Accept();
    ASSERT_TRUE(PumpUntil([&] { return !client.connects.empty(); }, 60000));
    server.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return !client.closes.empty(); }, 60000));
    PumpFor(100);
    EXPECT_EQ(client.closes, std::vector<int>{0});
    // A connecting socket reports a bare end of file through OnClose alone. An accepted connection
    // in AsyncSocketTest also gets an OnReceive for it, whose Receive returns 0.
    EXPECT_EQ(client.receives, 0);
}

TEST(ClientSocketTest, SuccessfulConnectKeepsNoDelayForTheOwner)
{
    RawServer server;
    ClientProbe client;
    ASSERT_TRUE(client.Create());
    client.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(PumpUntil([&] { return !client.connects.empty(); }, 60000));
    EXPECT_EQ(NoDelay(client.GetSocketHandle()), 0) << "the platform leaves Nagle to the owner";
    const int on = 1;
    // The level is given because TCP_NODELAY belongs to TCP; the broadcast test below omits it for
    // a socket-level option.
    EXPECT_TRUE(client.SetSockOpt(TCP_NODELAY, &on, sizeof on, IPPROTO_TCP));
    EXPECT_NE(NoDelay(client.GetSocketHandle()), 0);
}

TEST(ClientSocketTest, CloseInsideTheConnectReportStopsEverything)
{
    RawServer server;
    struct Closer : ClientProbe {
        void OnConnect(int error) override
        {
            // This override replaces the one in ClientProbe, so it records the report itself,
            // before closing, or the wait below would not end.
            connects.push_back(error);
            Close();
        }
    } client;
    ASSERT_TRUE(client.Create());
    client.Connect("127.0.0.1", server.Port());
    server.Accept();
    ASSERT_TRUE(PumpUntil([&] { return !client.connects.empty(); }, 60000));
    // Sent to a client that has already closed. Neither these bytes nor the server's close may
    // reach the object any more.
    server.Write("late");
    server.CloseConnection();
    PumpFor(100);
    EXPECT_EQ(client.connects.size(), 1u);
    EXPECT_TRUE(client.closes.empty());
    EXPECT_EQ(client.receives, 0);
}

namespace {
struct DatagramCase {
    const char* name;
    std::string sent;
    int expectedResult;  // bytes, or SOCKET_ERROR
    // Looked at just when ReceiveFrom fails; the successful cases leave it 0.
    int expectedError;
};

class DatagramTest : public ::testing::TestWithParam<DatagramCase> {};
}

TEST_P(DatagramTest, OneDatagramIsTakenWithItsSender)
{
    const DatagramCase& c = GetParam();
    CAsyncSocket receiver;
    ASSERT_TRUE(receiver.Create(0, "127.0.0.1", SOCK_DGRAM));
    std::string address;
    unsigned port = 0;
    ASSERT_TRUE(receiver.GetSockName(address, port));
    CAsyncSocket sender;
    ASSERT_TRUE(sender.Create(0, "127.0.0.1", SOCK_DGRAM));
    std::string senderAddress;
    unsigned senderPort = 0;
    ASSERT_TRUE(sender.GetSockName(senderAddress, senderPort));
    ASSERT_EQ(sender.SendTo(c.sent.data(), int(c.sent.size()), port, "127.0.0.1"), int(c.sent.size()));
    // Loopback delivers at once, but a loaded machine may take a moment.
    pollfd arrived{receiver.GetSocketHandle(), POLLIN, 0};
    // The receiver does not block, so ReceiveFrom before the arrival would fail as would-block and
    // the test would depend on timing.
    ASSERT_EQ(poll(&arrived, 1, 5000), 1);

    char buffer[100] = {};
    std::string from;
    unsigned fromPort = 0;
    // A datagram that fits the 100 bytes is returned whole; a longer one is an error, not a
    // silently shortened text.
    const int n = receiver.ReceiveFrom(buffer, sizeof buffer, from, fromPort);
    EXPECT_EQ(n, c.expectedResult);
    // Zero counts as success here: an empty datagram is a real message with a sender, not an end
    // of file.
    if (n >= 0) {
        EXPECT_EQ(std::string(buffer, size_t(n)), c.sent);
        EXPECT_EQ(from, "127.0.0.1");
        EXPECT_EQ(fromPort, senderPort);
    } else {
        EXPECT_EQ(CAsyncSocket::GetLastError(), c.expectedError);
    }
    EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, from, fromPort), CAsyncSocket::SOCKET_ERROR)
        << "the datagram is gone either way";
    EXPECT_TRUE(CAsyncSocket::IsWouldBlock(CAsyncSocket::GetLastError()));
}

// The buffer holds 100 bytes, so 100 and 101 test both sides of the limit; the last case is 12 +
// 138 = 150 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, DatagramTest, ::testing::Values(
    DatagramCase{"Short", "HELLO-MOBILE", 12, 0},
    DatagramCase{"Empty", "", 0, 0},
    DatagramCase{"ExactlyTheBuffer", std::string(100, 'x'), 100, 0},
    DatagramCase{"OneByteTooLong", std::string(101, 'x'), CAsyncSocket::SOCKET_ERROR, EMSGSIZE},
    DatagramCase{"FarTooLong", "HELLO-MOBILE" + std::string(138, '.'), CAsyncSocket::SOCKET_ERROR, EMSGSIZE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClientSocketTest, DatagramSocketHasNoNotifierAndBroadcastCanBeTurnedOn)
{
    CAsyncSocket udp;
    ASSERT_TRUE(udp.Create(0, {}, SOCK_DGRAM));
    const int on = 1;
    EXPECT_TRUE(udp.SetSockOpt(SO_BROADCAST, &on, sizeof on));
    int value = 0;
    socklen_t size = sizeof value;
    getsockopt(udp.GetSocketHandle(), SOL_SOCKET, SO_BROADCAST, &value, &size);
    EXPECT_EQ(value, 1);
    char buffer[10];
    std::string from;
    unsigned port = 0;
    // Nothing has been sent to this socket, so the call has to come back at once with an error
    // instead of waiting.
    EXPECT_EQ(udp.ReceiveFrom(buffer, sizeof buffer, from, port), CAsyncSocket::SOCKET_ERROR);
    EXPECT_TRUE(CAsyncSocket::IsWouldBlock(CAsyncSocket::GetLastError())) << "non-blocking";
}
