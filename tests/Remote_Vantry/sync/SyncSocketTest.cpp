/*
 * Drives one CSyncSocket against a plain blocking peer in the same thread and checks what each
 * single read or send does. The fixture connects the two, with a dialog as owner that takes the
 * connection state, the progress and the end of the sync. Bytes the peer writes wait in the kernel
 * until a test calls ReadOnce; waiting for them does not run the event loop, so each test decides
 * when socket reports may arrive. Separate tests cover a refused connect, the parsing of addresses
 * and the memory an announced file takes.
 */
#include "sync/CMobile_VantryDlg.h"
#include "sync/CSyncSocket.h"

#include "SyncDialogFixture.h"

#include "EventPump.h"

#include "CProgressCtrl.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {
using namespace std::string_literals;

// The listener's end of a loopback connection, written with plain blocking calls.
class RawPeer {
public:
    RawPeer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free one, so tests running in parallel do not collide;
        // getsockname then tells which it was.
        bind(m_listener, reinterpret_cast<sockaddr*>(&local), sizeof local);
        // The backlog completes a connection before Accept is called. The fixture relies on that,
        // as it connects and accepts in one thread.
        listen(m_listener, 1);
        socklen_t size = sizeof local;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &size);
        m_port = ntohs(local.sin_port);
    }
    ~RawPeer()
    {
        if (m_fd >= 0)
            close(m_fd);
        close(m_listener);
    }
    unsigned Port() const { return m_port; }
    // Blocks until a client has connected, so Connect has to be called first.
    void Accept() { m_fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC); }
    void Write(const std::string& bytes)
    {
        // MSG_NOSIGNAL turns writing to a closed connection into an error here instead of a
        // SIGPIPE that would kill the test program.
        ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    void Close()
    {
        close(m_fd);
        m_fd = -1;
    }
    // What the client sent within timeoutMs.
    std::string Read(size_t count, int timeoutMs = 60000)
    {
        // Comes back with fewer bytes than asked for after a timeout, a close or an error, so
        // callers compare the result. The timeout applies to each wait, not to the whole read.
        std::string got;
        while (got.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) != 1)
                break;
            char buffer[4096];
            // Never takes more than is still missing, so later bytes stay for the next Read or for
            // Quiet to notice.
            const ssize_t n = recv(m_fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        return got;
    }
    // Whether nothing more arrives for ms.
    bool Quiet(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        // A close by the client also makes the socket readable, so it counts as not quiet.
        return poll(&p, 1, ms) == 0;
    }

private:
    int m_listener = -1;
    int m_fd = -1;
    unsigned m_port = 0;
};

class SyncSocketTest : public SyncDialogFixture {
protected:
    void SetUp() override
    {
        MakeDialog();
        // Set before Connect, because the success is reported to the owner.
        m_socket.m_pOwner = m_dialog.get();
        ASSERT_TRUE(m_socket.Create());
        // The result is not checked: the connect may still be under way. The owner's flag below is
        // what counts, and it is set only while events are pumped.
        m_socket.Connect("127.0.0.1", m_peer.Port());
        m_peer.Accept();
        ASSERT_TRUE(PumpUntil([this] { return m_dialog->m_bListenerConnected; }, 60000));
    }
    // Waits (without serving events, so no close report runs) until the bytes are readable.
    void WaitForBytes()
    {
        // A close makes the socket readable too, so this also returns when the peer has hung up
        // without sending.
        pollfd p{m_socket.GetSocketHandle(), POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 60000), 1);
    }
    struct Read {
        int status;
        std::string message;
    };
    // Starts with an empty text each time, so an empty message in the result shows that nothing
    // was handed out by this call.
    Read ReadOnce()
    {
        QString message;
        const int status = m_socket.ReadMessage(message);
        return {status, message.toStdString()};
    }

    RawPeer m_peer;
    CSyncSocket m_socket;
};
}

TEST_F(SyncSocketTest, ConnectSetsNoDelayAndMarksTheOwnerConnected)
{
    int value = 0;
    socklen_t size = sizeof value;
    getsockopt(m_socket.GetSocketHandle(), IPPROTO_TCP, TCP_NODELAY, &value, &size);
    EXPECT_NE(value, 0);
    EXPECT_TRUE(m_dialog->m_bListenerConnected);
}

TEST_F(SyncSocketTest, TwoMessagesInOneReadAreHandedOutOnePerCall)
{
    // The s suffix keeps the NULs inside the text; a plain literal would end at the first one.
    m_peer.Write("HELLO-MOBILE\0REQUEST_DENIED|NO_MORE_DATA\0"s);
    WaitForBytes();
    const Read first = ReadOnce();
    EXPECT_EQ(first.status, ReadComplete);
    EXPECT_EQ(first.message, "HELLO-MOBILE");
    const Read second = ReadOnce();
    EXPECT_EQ(second.status, ReadComplete) << "handed out although the read would block";
    EXPECT_EQ(second.message, "REQUEST_DENIED|NO_MORE_DATA");
    const Read third = ReadOnce();
    EXPECT_LT(third.status, 0);
    EXPECT_TRUE(CAsyncSocket::IsWouldBlock(CAsyncSocket::GetLastError()));
    EXPECT_EQ(third.message, "");
}

TEST_F(SyncSocketTest, SplitMessageIsReassembled)
{
    m_peer.Write("PARLOUR_PA");
    WaitForBytes();
    EXPECT_EQ(ReadOnce().status, ReadPartial);
    // Nothing is left to read, but half a message is held. That gives its own status instead of
    // the negative one an idle socket returns.
    EXPECT_EQ(ReadOnce().status, ReadNothingPending) << "would block with a partial message";
    m_peer.Write("RAMS|a|b\0"s);
    WaitForBytes();
    const Read whole = ReadOnce();
    EXPECT_EQ(whole.status, ReadComplete);
    EXPECT_EQ(whole.message, "PARLOUR_PARAMS|a|b");
}

TEST_F(SyncSocketTest, TwoNulsInARowGiveAnEmptyMessage)
{
    m_peer.Write("\0\0"s);
    WaitForBytes();
    const Read first = ReadOnce();
    const Read second = ReadOnce();
    EXPECT_EQ(first.status, ReadComplete);
    EXPECT_EQ(first.message, "");
    EXPECT_EQ(second.status, ReadComplete);
    EXPECT_EQ(second.message, "");
}

TEST_F(SyncSocketTest, ZeroByteReadsTellWhetherAMessageIsPending)
{
    m_peer.Write("KEEP_ALI");
    m_peer.Close();
    WaitForBytes();
    EXPECT_EQ(ReadOnce().status, ReadPartial);
    EXPECT_EQ(ReadOnce().status, ReadNothingPending) << "closed with a partial message";
    // Emptied by hand so that the same closed connection can be read once more without a partial
    // message.
    m_socket.m_strPartial.clear();
    EXPECT_EQ(ReadOnce().status, ReadNothing) << "closed with nothing pending";
}

TEST_F(SyncSocketTest, TextGoesOutAsItsBytesAlone)
{
    EXPECT_EQ(m_socket.SendText(QStringLiteral("HELLO-ZELVO|")), 12);
    EXPECT_EQ(m_peer.Read(12), "HELLO-ZELVO|");
    // 28 counts the umlaut as one byte. It is two in the UTF-8 literal and goes out as the single
    // byte E4.
    EXPECT_EQ(m_socket.SendText(QString::fromUtf8("DATA_START|Milch\xc3\xa4.zip|8000|5")), 28);
    EXPECT_EQ(m_peer.Read(28), "DATA_START|Milch\xe4.zip|8000|5") << "8-bit text of the code page";
    EXPECT_TRUE(m_peer.Quiet(50)) << "no terminator";
}

namespace {
struct ChunkCase {
    const char* name;
    int size;
    int chunk;
    int requests;  // "NEXT_CHUNK|" the client sends during the transfer
};

class BinaryTransferTest : public SyncSocketTest, public ::testing::WithParamInterface<ChunkCase> {};
}

TEST_P(BinaryTransferTest, NextChunkIsAskedForOnlyAtChunkBoundaries)
{
    const ChunkCase& c = GetParam();
    std::string file(size_t(c.size), '\0');
    // 7 is odd, so the pattern runs through all 256 values before it repeats, and lost or shifted
    // bytes show up in the comparison.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = char(i * 7 + 3);
    m_socket.SetReceiveMode(m_dialog->m_progress, BinaryMode, c.size, c.chunk);
    EXPECT_EQ(m_dialog->m_progress->GetUpper(), c.size);

    int requests = 0;
    int sent = 0;
    int status = ReadPartial;
    while (status != ReadComplete) {
        // The listener's rule: the next chunk only when asked (the first is asked for by the
        // announcement's answer, so it goes at once here).
        if (sent % c.chunk == 0 && sent < c.size) {
            // The last piece may be shorter: of 25000 bytes in chunks of 10000 it has 5000.
            const int piece = std::min(c.chunk, c.size - sent);
            m_peer.Write(file.substr(size_t(sent), size_t(piece)));
            sent += piece;
        }
        WaitForBytes();
        status = ReadOnce().status;
        ASSERT_GE(status, 0) << CAsyncSocket::GetLastError();
        // The request must already have been sent by the read that reached the boundary. The end
        // of the file comes with ReadComplete instead, so it is not counted even where it falls on
        // a boundary.
        if (status == ReadPartial && m_socket.m_nReceived % c.chunk == 0) {
            ASSERT_EQ(m_peer.Read(11), "NEXT_CHUNK|") << "at " << m_socket.m_nReceived;
            ++requests;
        }
        ASSERT_LE(m_socket.m_nReceived, m_socket.m_nExpected);
    }
    EXPECT_EQ(requests, c.requests);
    EXPECT_TRUE(m_peer.Quiet(100)) << "no request after the last chunk";
    EXPECT_EQ(std::string(m_socket.m_pData.begin(), m_socket.m_pData.end()), file);
    EXPECT_EQ(m_dialog->m_progress->GetPos(), c.size);
}

// The number of requests is the number of chunks minus one: 25000 in chunks of 10000 makes three
// chunks and two requests, and 7000 in chunks of 1000 makes six requests.
INSTANTIATE_TEST_SUITE_P(Sizes, BinaryTransferTest, ::testing::Values(
    ChunkCase{"At10000And20000Of25000", 25000, 10000, 2},
    ChunkCase{"ExactMultiple", 20000, 10000, 1},
    ChunkCase{"OneChunk", 3000, 8000, 0},
    ChunkCase{"ChunksSmallerThanARead", 7000, 1000, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncSocketTest, MessagesQueuedBeforeATransferWaitForTextMode)
{
    // Both messages arrive in one read, so "B" is already queued inside the socket when the mode
    // changes.
    m_peer.Write("A\0B\0"s);
    WaitForBytes();
    EXPECT_EQ(ReadOnce().message, "A");
    m_socket.SetReceiveMode(nullptr, BinaryMode, 4, 4);
    // These four bytes must complete the transfer by themselves; the queued "B" is not part of the
    // file.
    m_peer.Write("data");
    WaitForBytes();
    EXPECT_EQ(ReadOnce().status, ReadComplete);
    m_socket.SetReceiveMode(nullptr, TextMode, 0, 0);
    const Read queued = ReadOnce();
    EXPECT_EQ(queued.status, ReadComplete);
    EXPECT_EQ(queued.message, "B");
}

TEST_F(SyncSocketTest, ListenerCloseEndsTheSyncAfterTheData)
{
    // Set by hand, because the fixture made the connection and no sync was started by a click.
    m_dialog->m_bSyncInProgress = true;
    m_peer.Write("REQUEST_DENIED|NO_MORE_DATA\0"s);
    m_peer.Close();
    // Gives a close report every chance to run. It has to be held back while a message is still
    // unread.
    PumpFor(100);
    EXPECT_TRUE(m_dialog->m_bSyncInProgress) << "the data comes first";
    EXPECT_EQ(ReadOnce().message, "REQUEST_DENIED|NO_MORE_DATA");
    ASSERT_TRUE(PumpUntil([this] { return !m_dialog->m_bSyncInProgress; }, 60000));
    EXPECT_EQ(OperationText(), "The connection was terminated.");
}

TEST_F(SyncSocketTest, AMessageLongerThan64KiBIsDroppedToItsNul)
{
    m_peer.Write(std::string(70000, 'x') + "\0KEEP_ALIVE_MILK\0"s);
    std::vector<int> statuses;
    Read read{ReadPartial, ""};
    // The limit keeps a message that never comes from hanging the test. At up to 5000 bytes a
    // read, some 15 reads take everything.
    for (int calls = 0; calls < 100 && read.status != ReadComplete; ++calls) {
        WaitForBytes();
        read = ReadOnce();
        statuses.push_back(read.status);
        // Checked after every read, because the limit must hold while the bytes arrive and not
        // just at the end.
        ASSERT_LE(m_socket.m_strPartial.size(), CSyncSocket::kLongestMessage);
    }
    EXPECT_EQ(read.message, "KEEP_ALIVE_MILK") << "the long message is never handed out";
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), ReadDiscarded), statuses.end())
        << "the dropped bytes are told apart from a message on its way";
}

TEST_F(SyncSocketTest, WhileMessagesWaitTheSocketIsNotRead)
{
    // Each NUL is an empty message of its own, so one read fills the queue with thousands of them
    // and the 100 calls below need no further read.
    m_peer.Write(std::string(20000, '\0'));
    WaitForBytes();
    for (int call = 0; call < 100; ++call)
        EXPECT_EQ(ReadOnce().status, ReadComplete);
    int waitingInTheKernel = 0;
    ioctl(m_socket.GetSocketHandle(), FIONREAD, &waitingInTheKernel);
    // One read leaves 15000 of the 20000 bytes in the kernel. The lower figure allows for bytes
    // still on their way.
    EXPECT_GE(waitingInTheKernel, 10000) << "one read of 5000 bytes at most";
    EXPECT_LE(m_socket.m_queue.size(), 5000u);
}

TEST_F(SyncSocketTest, APieceTheSocketCannotTakeAtOnceFollowsFromTheEventLoop)
{
    const int small = 4096;
    // A small send buffer makes sure that three million bytes cannot all be taken in one go.
    setsockopt(m_socket.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string piece(3'000'000, '\0');
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = char(i * 13 + 1);
    ASSERT_TRUE(m_socket.SendWhole(piece.data(), int(piece.size())));
    EXPECT_GT(m_socket.UnsentBytes(), 0) << "the peer reads nothing yet";
    std::string got;
    // The event loop sends the rest while the peer takes what has come.
    PumpUntil([&] {
        // A timeout of 0 takes only what is there. Waiting here would hold up the event loop that
        // has to send the rest.
        got += m_peer.Read(piece.size() - got.size(), 0);
        return got.size() == piece.size();
    }, 60000);
    EXPECT_EQ(got.size(), piece.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both texts of three million
    // bytes.
    EXPECT_TRUE(got == piece) << "the piece arrives whole and in order";
    EXPECT_EQ(m_socket.UnsentBytes(), 0);
    EXPECT_EQ(m_socket.SendError(), 0);
}

TEST_F(SyncSocketTest, ForgettingTheConnectionLeavesNothingForTheNext)
{
    // Leaves something of every kind behind: a queued message, half a message and then an
    // unfinished transfer.
    m_peer.Write("A\0B\0PARLOUR_PA"s);
    WaitForBytes();
    EXPECT_EQ(ReadOnce().message, "A");
    m_socket.SetReceiveMode(nullptr, BinaryMode, 100'000'000, 10000);
    m_socket.Close();
    m_socket.ForgetConnection();
    EXPECT_EQ(m_socket.m_strPartial, "");
    EXPECT_TRUE(m_socket.m_queue.empty());
    EXPECT_EQ(m_socket.m_nReceiveMode, TextMode);
    // Capacity rather than size, since a vector that is merely cleared would keep its memory.
    EXPECT_EQ(m_socket.m_pData.capacity(), 0u);
    EXPECT_EQ(m_socket.UnsentBytes(), 0);
}

namespace {
class SyncSocketConnectTest : public SyncDialogFixture {};

// A port that is bound but never listens, so a connect there is refused.
unsigned RefusingPort(int& fd)
{
    // Handed back open: while the caller holds it, no other program can take the port and start
    // listening there.
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t size = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}
}

TEST_F(SyncSocketConnectTest, RefusedConnectLeavesTheOwnerUnconnected)
{
    MakeDialog();
    int fd = -1;
    const unsigned port = RefusingPort(fd);
    CSyncSocket socket;
    socket.m_pOwner = m_dialog.get();
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("127.0.0.1", port));
    // The refusal may be reported only through the event loop, so it gets time to arrive before
    // the flag is checked.
    PumpFor(200);
    EXPECT_FALSE(m_dialog->m_bListenerConnected);
    close(fd);
}

TEST(IsValidIPv4Address, OnlyDottedDecimalWithAnOptionalPort)
{
    const struct {
        std::string text;
        bool valid;
        uint32_t address;  // host order
    } cases[] = {
        {"192.168.1.20", true, 0xC0A80114},
        {"127.0.0.1", true, 0x7F000001},
        {"127.0.0.1:8001", true, 0x7F000001},
        {"", false, 0},
        {"ERROR:NOT_FOUND", false, 0},
        {"127.0.0.1\n", false, 0},
        {"127.0.0.1\r\n", false, 0},
        {" 127.0.0.1", false, 0},
        {"127.0.0.1:", false, 0},
        {"127.0.0.1:99999", false, 0},
        {"127.0.0.1:80x", false, 0},
        {"127.1", false, 0},
        {"256.1.1.1", false, 0},
        {"localhost", false, 0},
        {std::string(200, '1'), false, 0},
    };
    for (const auto& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(IsValidIPv4Address(c.text.c_str(), address), c.valid) << c.text;
        // The function fills in network order, so the value is turned round before it is compared.
        EXPECT_EQ(ntohl(address), c.address) << c.text;
    }
}

TEST(IsValidIPv4Address, ReadsNoMoreThan65Characters)
{
    // No terminator within the limit: only the 65 characters may be read.
    std::vector<char> text(65, '1');
    text.push_back('\0');
    uint32_t address = 0;
    EXPECT_FALSE(IsValidIPv4Address(text.data(), address));
}

namespace {
// The second number in statm is the resident size in pages: 1000 pages of 4096 bytes give 4000
// KiB. If it cannot be read the result is 0.
long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
}

// A listener that announces a file of nearly 2 GB and sends nothing must not make the parlour
// PC take that memory.
TEST(SyncSocketAnnouncement, AnAnnouncedSizeAloneTakesNoMemory)
{
    CSyncSocket socket;
    const long before = ResidentKiB();
    // No connection is needed to set the mode. The size still fits an int, whose largest value is
    // 2,147,483,647.
    socket.SetReceiveMode(nullptr, BinaryMode, 2'000'000'000, 10000);
    // The limit is 64 MiB, far below the announced size yet wide enough for ordinary growth of the
    // process.
    EXPECT_LT(ResidentKiB() - before, 64 * 1024);
    EXPECT_TRUE(socket.m_pData.empty());
    socket.SetReceiveMode(nullptr, TextMode, 0, 0);
}
