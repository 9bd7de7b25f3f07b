/*
 * Plays the client against a running listener and compares its verdict with the expected one. Each
 * test starts the listener with a short scenario, talks to it over UDP port 8002 or TCP port 8001
 * on this machine, and then asks for the verdict. The helpers wait with poll, so a listener that
 * stays silent leads to a failed comparison and not to a hang. Strings with NUL bytes are built
 * with explicit lengths throughout.
 */
#include "IsolatedNetwork.h"
#include "SyncListenerProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "EventPump.h"

// The reference listener checked with plain sockets, inside the isolated network the sync
// tests use.
namespace {
class SyncListenerTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so a machine that cannot provide the
    // network reports a skip and not a failure.
    void SetUp() override
    {
        std::string whyNot;
        if (!EnterIsolatedNetwork(whyNot))
            GTEST_SKIP() << "no isolated network for the fixed sync ports: " << whyNot;
        ASSERT_TRUE(m_folder.isValid());
    }
    void Start(const std::string& scenario)
    {
        std::string error;
        ASSERT_TRUE(m_listener.Start(scenario, m_folder.path().toStdString(), error)) << error;
    }

    // Declared before the listener and so destroyed after it: the folder exists for as long as the
    // listener object does.
    QTemporaryDir m_folder;
    SyncListenerProcess m_listener;
};

int Broadcaster()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Without this option the kernel refuses to send to 255.255.255.255.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return fd;
}

void SendTo(int fd, const std::string& bytes, const char* address, unsigned port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(bytes.size())) << strerror(errno);
}

// On a time-out the result is a readable marker and source stays as it was, so the caller's
// comparison shows what happened.
std::string ReceiveFrom(int fd, std::string& source)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 60000) != 1)
        return "(nothing)";
    char buffer[200];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    source = std::string(text) + ":" + std::to_string(ntohs(from.sin_port));
    // The length comes from recvfrom, so NUL bytes in the datagram are kept; an error gives an
    // empty string.
    return std::string(buffer, size_t(n > 0 ? n : 0));
}

int Connect()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(8001);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << strerror(errno);
    return fd;
}
}

TEST_F(SyncListenerTest, BroadcastIsAnsweredByUnicastFromLoopback)
{
    // The doubled backslash sends the two characters \0 to the listener, whose reply then holds a
    // real NUL: 12 bytes of HELLO-MOBILE, the NUL and the x make the 14 compared below.
    Start("udp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\\0x\n");
    const int fd = Broadcaster();
    SendTo(fd, "HELLO-ZELVO", "255.255.255.255", 8002);
    std::string source;
    EXPECT_EQ(ReceiveFrom(fd, source), std::string("HELLO-MOBILE\0x", 14));
    EXPECT_EQ(source, "127.0.0.1:8002");
    close(fd);
    EXPECT_EQ(m_listener.Verdict(60000), "PASS");
    EXPECT_NE(m_listener.Record().find("udp < 127.0.0.1:"), std::string::npos) << m_listener.Record();
}

TEST_F(SyncListenerTest, WrongBytesFailTheRunWithTheStep)
{
    // The step wants 12 bytes, the last one '|', but the client sends 11 and ends its side, so the
    // missing byte can never come.
    Start("accept\nexpect HELLO-ZELVO|\nsend HELLO-MOBILE\n");
    const int fd = Connect();
    ASSERT_EQ(send(fd, "HELLO-ZELVO", 11, MSG_NOSIGNAL), 11);
    shutdown(fd, SHUT_WR);
    const std::string verdict = m_listener.Verdict(60000);
    close(fd);
    // rfind from position 0 tests for a prefix, so the listener's wording after the step is left
    // open.
    EXPECT_EQ(verdict.rfind("FAIL step 2 (line 2: expect HELLO-ZELVO|)", 0), 0u) << verdict;
}

TEST_F(SyncListenerTest, BytesNoStepTookFailTheRun)
{
    // The only expect step takes 'A'. The 'B' sent along with it is left over, and the verdict
    // must name it.
    Start("accept\nexpect A\n");
    const int fd = Connect();
    ASSERT_EQ(send(fd, "AB", 2, MSG_NOSIGNAL), 2);
    const std::string verdict = m_listener.Verdict(60000);
    close(fd);
    EXPECT_EQ(verdict, "FAIL after the last step: not taken by any step: bytes 'B'");
}

namespace {
// Everything readable within timeoutMs, or until count bytes are in.
std::string ReadUpTo(int fd, size_t count, int timeoutMs)
{
    std::string got;
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            break;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
        if (n <= 0)
            break;
        got.append(buffer, size_t(n));
    }
    return got;
}

void Write(int fd, const std::string& bytes)
{
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}
}

TEST_F(SyncListenerTest, ServesAFileOneRequestedChunkAtATime)
{
    std::string file;
    // 25 bytes, 'a' to 'y', in chunks of 10 give pieces of 10, 10 and 5, so the last one is short.
    for (int i = 0; i < 25; ++i)
        file += char('a' + i);
    std::ofstream(m_folder.filePath("load.zip").toStdString(), std::ios::binary) << file;
    // The space in the folder name is written as \x20, since plain spaces separate the step's
    // arguments; the announcement shows it decoded.
    Start("accept\nserve load.zip Load.zip Batch\\x20File 10\nexpect MORE_DATA|\n");
    const int fd = Connect();
    const std::string announcement = std::string("DATA_START|Load.zip|Batch File|10|25") + '\0';
    EXPECT_EQ(ReadUpTo(fd, announcement.size(), 60000), announcement);
    EXPECT_EQ(ReadUpTo(fd, 1, 300), "") << "nothing before the first request";
    std::string got;
    for (int chunk = 0; chunk < 3; ++chunk) {
        Write(fd, "NEXT_CHUNK|");
        const size_t expected = chunk < 2 ? 10u : 5u;
        const std::string piece = ReadUpTo(fd, expected, 60000);
        EXPECT_EQ(piece.size(), expected);
        // Asking for one more byte and getting none within 200 ms shows that the listener waits
        // for the next request.
        EXPECT_EQ(ReadUpTo(fd, 1, 200), "") << "never past the requested chunk";
        got += piece;
    }
    EXPECT_EQ(got, file);
    Write(fd, "MORE_DATA|");
    EXPECT_EQ(m_listener.Verdict(60000), "PASS");
    close(fd);
}

TEST_F(SyncListenerTest, AnEmptyFileTakesTheClientsFirstRequestAndSendsNothing)
{
    std::ofstream(m_folder.filePath("empty.zip").toStdString(), std::ios::binary);
    Start("accept\nserve empty.zip Empty.zip Data 10\nexpect MORE_DATA|\n");
    const int fd = Connect();
    const std::string announcement = std::string("DATA_START|Empty.zip|Data|10|0") + '\0';
    EXPECT_EQ(ReadUpTo(fd, announcement.size(), 60000), announcement);
    // As the client answers a size of 0: its request at once, then, with nothing to wait for,
    // its answer to the whole file.
    Write(fd, "NEXT_CHUNK|");
    EXPECT_EQ(ReadUpTo(fd, 1, 300), "") << "nothing to send for an empty file";
    Write(fd, "MORE_DATA|");
    EXPECT_EQ(m_listener.Verdict(60000), "PASS");
    close(fd);
}

TEST_F(SyncListenerTest, PullsAnUploadAndSavesIt)
{
    // The pull step makes four requests: three are answered with 8000, 8000 and 4000 bytes,
    // together the 20000 announced, and the fourth comes after the whole upload.
    Start("accept\nquiet 200\nsend KEEP_ALIVE_MILK\nupload-expect\npull 4 got/milk.zip\nexpect-close\n");
    QDir(m_folder.path()).mkdir("got");
    const int fd = Connect();
    // 15 characters and the closing NUL; NEXT_CHUNK below is 10 and its NUL.
    EXPECT_EQ(ReadUpTo(fd, 16, 60000), std::string("KEEP_ALIVE_MILK\0", 16));
    const std::string upload(20000, 'm');
    Write(fd, "DATA_START|Milk.zip|8000|20000");
    for (const size_t piece : {8000u, 8000u, 4000u}) {
        EXPECT_EQ(ReadUpTo(fd, 11, 60000), std::string("NEXT_CHUNK\0", 11));
        // Every byte of the upload is 'm', so a piece cut from the start equals one cut from any
        // other place.
        Write(fd, upload.substr(0, piece));
    }
    EXPECT_EQ(ReadUpTo(fd, 11, 60000), std::string("NEXT_CHUNK\0", 11)) << "a request after the whole upload";
    // The listener listens for an answer to that request for its quiet time before the close.
    PumpFor(2000);
    close(fd);
    // The verdict is awaited before the saved file is read, so the run is over by then.
    EXPECT_EQ(m_listener.Verdict(60000), "PASS");
    std::ifstream saved(m_folder.filePath("got/milk.zip").toStdString(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), upload);
}

TEST_F(SyncListenerTest, SilenceNoticesAConnection)
{
    // Long, so that a loaded machine cannot let it pass before the client connects; the
    // connection ends it at once.
    Start("silence 60000\n");
    const int fd = Connect();
    const std::string verdict = m_listener.Verdict(60000);
    close(fd);
    EXPECT_EQ(verdict, "FAIL step 1 (line 1: silence 60000): a client connected during the silence");
}
