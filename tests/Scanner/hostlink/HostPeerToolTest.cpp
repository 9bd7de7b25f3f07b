/*
 * Runs the host-peer command line tool as a child process against an echoing host link server in
 * this process, and checks its exit status and both output streams. The server answers only while
 * this process pumps events, so the runner pumps until the child ends. The expected exit status is
 * 0 for success, 1 for an expectation that timed out, 2 for bad arguments and 3 for a failed
 * connection. The script parser is also tested directly, without a process.
 */
#include "PeerScript.h"

#include "hostlink/CListenSocket.h"
#include "hostlink/CSocketHandler.h"
#include "hostlink/HostLink.h"

#include "EventPump.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// A host link server that answers "PING:x" with "PONG:x", echoes any other message as "ECHO:<it>"
// and lets the host go on "BYE".
class EchoServer : public CSocketHandler {
public:
    EchoServer() : m_pListener(OpenHostListener(this, 0)) {}
    ~EchoServer() override
    {
        // Stops accepting before the held connection is released.
        m_pListener.reset();
        m_pConnection.reset();
    }
    void OnClientAccepted(CListenSocket* pSocket) override
    {
        if (KeepFirstConnection(m_pConnection, pSocket))
            SendToHost(m_pConnection, kConnectedMessage);
    }
    void OnClientData(CListenSocket* pSocket) override
    {
        ReadHostMessages(pSocket, m_pConnection, [this](const std::string& message) {
            if (message == "BYE") {
                m_pConnection.reset();
                // The connection being read was just destroyed, so the pass must not go on.
                return false;
            }
            // rfind with position 0 can match only at the start, which makes it a prefix test;
            // substr(5) then skips "PING:".
            if (message.rfind("PING:", 0) == 0)
                SendToHost(m_pConnection, "PONG:" + message.substr(5));
            else
                SendToHost(m_pConnection, "ECHO:" + message);
            return true;
        });
    }
    QString Port() const
    {
        std::string address;
        unsigned port = 0;
        m_pListener->GetSockName(address, port);
        return QString::number(port);
    }

private:
    std::unique_ptr<CListenSocket> m_pListener;
    std::unique_ptr<CListenSocket> m_pConnection;
};

// The -1 marks a run that has no exit status yet.
struct PeerRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// KeptOpen leaves the tool's standard input without an end, so the tool has to finish for some
// other reason.
enum class Input { Closed, KeptOpen };

// Runs the tool to its end while this process keeps serving the server's events.
PeerRun RunPeer(const QStringList& arguments, const QByteArray& input = {}, Input after = Input::Closed)
{
    QProcess peer;
    peer.start(HOST_PEER_PATH, arguments);
    EXPECT_TRUE(peer.waitForStarted(60000));
    // A default QByteArray is null and means that no input is given at all: nothing is written and
    // the channel is left open.
    if (!input.isNull()) {
        peer.write(input);
        if (after == Input::Closed)
            peer.closeWriteChannel();
    }
    // QProcess's own waitForFinished would block this thread, and with it the server that the tool
    // is waiting for.
    EXPECT_TRUE(PumpUntil([&] { return peer.state() == QProcess::NotRunning; }, 60000));
    // A tool that hangs is killed, so a failed run leaves no process behind and its output can
    // still be reported.
    if (peer.state() != QProcess::NotRunning) {
        peer.kill();
        peer.waitForFinished(60000);
    }
    return {peer.exitCode(), peer.readAllStandardOutput().toStdString(), peer.readAllStandardError().toStdString()};
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
}

TEST(HostPeerToolTest, SendsArgumentsAndWaitsForTheReplies)
{
    EchoServer server;
    // "PONG:t" is only the start of "PONG:two", so the second wait passes by prefix, whereas the
    // first needs the whole message.
    const PeerRun run = RunPeer({"--port", server.Port(), "--expect", "CONNECTED:", "PING:one", "--expect", "PONG:one",
                             "PING:two", "--expect-prefix", "PONG:t", "--linger", "0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, " < CONNECTED:\n"));
    EXPECT_TRUE(Contains(run.out, " > PING:one\n"));
    EXPECT_TRUE(Contains(run.out, " < PONG:two\n"));
}

TEST(HostPeerToolTest, ExpectThatNeverComesFailsAfterItsTimeout)
{
    EchoServer server;
    // The server does answer, but with "PONG:x". A message that does not match is printed and
    // passed over, and the wait goes on until 300 ms are up.
    const PeerRun run = RunPeer({"--port", server.Port(), "--timeout", "300", "PING:x", "--expect", "PONG:y"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, "timed out waiting for PONG:y"));
    EXPECT_TRUE(Contains(run.out, " < PONG:x\n")) << "everything received is printed";
}

TEST(HostPeerToolTest, ReadsAScriptFromStandardInput)
{
    EchoServer server;
    // Covers a comment line, which sends nothing, and a line ending in CR LF, whose CR must not
    // become part of the message.
    const PeerRun run = RunPeer({"--port", server.Port()}, "# a session\nexpect CONNECTED:\nPING:stdin\r\nexpect PONG:stdin\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, " < PONG:stdin\n"));
}

TEST(HostPeerToolTest, NoServerIsAConnectionFailure)
{
    QString freePort;
    {
        EchoServer server;
        // The port was free a moment ago and its listener closes with this block, so nothing
        // should be listening there when the tool tries.
        freePort = server.Port();
    }
    const PeerRun run = RunPeer({"--port", freePort, "--timeout", "200", "PING:x"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(Contains(run.err, "cannot connect"));
}

TEST(HostPeerToolTest, StandardInputSessionEndsWhenTheOtherSideCloses)
{
    EchoServer server;
    // With standard input still open, only the server's close after "BYE" can end the session, and
    // that counts as success.
    const PeerRun run = RunPeer({"--port", server.Port()}, "expect CONNECTED:\nBYE\n", Input::KeptOpen);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, " - closed by the other side\n")) << run.out;
}

TEST(HostPeerToolTest, SendOptionCarriesTextThatLooksLikeAnOption)
{
    EchoServer server;
    // The argument after --send is taken as it stands, even when it reads like an option or is
    // empty. The empty message still reaches the server, which answers "ECHO:".
    const PeerRun run = RunPeer({"--port", server.Port(), "--send", "--close", "--expect", "ECHO:--close", "--send",
                                 "", "--expect", "ECHO:", "--linger", "0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, " > --close\n"));
}

TEST(HostPeerToolTest, HelpGoesToStandardOutput)
{
    // No server is needed, as help ends the tool before it connects.
    const PeerRun run = RunPeer({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.empty());
    for (const char* part : {"usage: host-peer", "--expect-prefix", "Exit status", "'<' received"})
        EXPECT_TRUE(Contains(run.out, part)) << part;
}

TEST(HostPeerToolTest, BadArgumentsSayWhatIsWrong)
{
    struct {
        QStringList arguments;
        const char* problem;
    } cases[] = {{{"--port", "70000"}, "--port needs a whole number from 1 to 65535, not '70000'"},
                 {{"--colse"}, "unknown option --colse"},
                 {{"PING:x", "--expect"}, "--expect needs a value"},
                 {{"--host", "localhost"}, "--host needs an IPv4 address"},
                 {{"--sleep", "soon"}, "--sleep needs a whole number"}};
    // The reverse of help: the usage text goes to standard error and standard output stays empty.
    // Status 2 instead of 3 shows that the arguments are rejected before a connection is tried.
    for (const auto& c : cases) {
        const PeerRun run = RunPeer(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.problem;
        EXPECT_TRUE(Contains(run.err, c.problem)) << run.err;
        EXPECT_TRUE(Contains(run.err, "usage: host-peer")) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST(PeerScriptTest, LinesBecomeSteps)
{
    // Ten lines give eight steps, as the comment and the blank line give none. A keyword counts
    // only as a whole word, so "expected" is sent as text. "send" passes on the rest of its line,
    // which allows an empty message or one that begins with a keyword, such as "expect me".
    const std::vector<PeerStep> steps = ParseScript(
        "# comment\n\nSET_SUPPLIER:42\r\nexpect CONNECTED:\nexpect-prefix CONTROL_STATE:\nsleep 50\nsend\n"
        "send expect me\nclose\nexpected\n");
    const std::vector<std::pair<PeerStep::Kind, std::string>> want{
        {PeerStep::Kind::Send, "SET_SUPPLIER:42"}, {PeerStep::Kind::Expect, "CONNECTED:"},
        {PeerStep::Kind::ExpectPrefix, "CONTROL_STATE:"}, {PeerStep::Kind::Sleep, "50"},
        {PeerStep::Kind::Send, ""}, {PeerStep::Kind::Send, "expect me"},
        {PeerStep::Kind::Close, ""}, {PeerStep::Kind::Send, "expected"}};
    // Stops the test on a mismatch, because the loop indexes steps by the size of want.
    ASSERT_EQ(steps.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(steps[i].kind, want[i].first) << i;
        EXPECT_EQ(steps[i].text, want[i].second) << i;
    }
}
