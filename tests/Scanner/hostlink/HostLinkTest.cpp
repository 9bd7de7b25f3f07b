/*
 * Drives a host link server over real TCP sockets, with the host's side played by a peer in the
 * same process. Messages are byte runs ended by a NUL; a socket event starts a read pass, which
 * splits the bytes and hands each complete message to the handler, whose replies go back to the
 * peer. Server and peer share one thread apart from one long send, so whoever waits must keep
 * running Qt's events. A test builds the handler, connects a host, consumes the greeting and then
 * checks the counters and message lists that the handler keeps. Boxes are captured by a recorder
 * or a box handler instead of being shown.
 */
#include "hostlink/CListenSocket.h"
#include "hostlink/CSocketHandler.h"
#include "hostlink/HostLink.h"
#include "hostlink/HostLinkAddress.h"

#include "BoxRecorder.h"
#include "EventPump.h"
#include "HostPeer.h"
#include "SplitAt.h"
#include "TempProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {
// Generous: a loaded machine may hold the dialog back for seconds; a passing run never waits it out.
constexpr int kWaitMs = 60000;

// A host-driven dialog reduced to its host link: the one-connection rule, the read pass and a
// small command table ("PING" answers "PONG:<argument>", "DROP" releases the connection,
// "WAIT" runs a nested loop the way a message box does, "BOX" shows a message box).
class TestHandler : public CSocketHandler {
public:
    // Port 0 lets the system choose a free port, which Port() then reads back. If opening fails,
    // the box comes up inside this constructor, so a test that expects one sets up its recorder
    // first.
    explicit TestHandler(int32_t port) { m_pListener = OpenHostListener(this, port); }
    ~TestHandler() override
    {
        // The listener goes first, so no new client can be accepted while the connection is being
        // released. Left to the members' own destruction, the order would be the reverse.
        m_pListener.reset();
        m_pConnection.reset();
    }

    void OnClientAccepted(CListenSocket* pSocket) override
    {
        // False means that a connection is already held. Only the client that is kept gets the
        // greeting, so a refused one sees the close and no message.
        if (!KeepFirstConnection(m_pConnection, pSocket)) {
            ++refused;
            return;
        }
        ++accepted;
        SendToHost(m_pConnection, kConnectedMessage);
    }

    void OnClientData(CListenSocket* pSocket) override
    {
        ++passes;
        // Each pass gets an entry before anything is read, so a pass that completes no message
        // still shows up as an empty list.
        dispatchedPerPass.emplace_back();
        // The callback's result tells the reader whether to go on: DROP returns false because the
        // connection being read no longer exists.
        ReadHostMessages(pSocket, m_pConnection, [this](const std::string& m) { return Dispatch(m); });
    }

    // Asks the listening socket itself, so the result is the port really bound, not the setting
    // passed in.
    unsigned Port() const
    {
        std::string address;
        unsigned port = 0;
        m_pListener->GetSockName(address, port);
        return port;
    }

    std::unique_ptr<CListenSocket> m_pListener;
    std::unique_ptr<CListenSocket> m_pConnection;
    int accepted = 0;
    int refused = 0;
    int passes = 0;
    std::vector<std::string> dispatched;
    std::vector<std::vector<std::string>> dispatchedPerPass;
    std::vector<std::string> commands;
    // Tells a WAIT that ended because the connection was released from one that merely ran out of
    // time.
    bool waitEndedWithoutConnection = false;

private:
    // Records every message in dispatched, but only recognised commands in commands. The match is
    // case-sensitive: "ping:2" lands in the first list and not in the second, and gets no reply.
    bool Dispatch(const std::string& message)
    {
        dispatched.push_back(message);
        if (!dispatchedPerPass.empty())
            dispatchedPerPass.back().push_back(message);
        std::string command, argument;
        SplitAt(message, ':', command, argument);
        if (command == "PING") {
            commands.push_back(command);
            SendToHost(m_pConnection, "PONG:" + argument);
        } else if (command == "DROP") {
            commands.push_back(command);
            // Destroys the connection in the middle of its own read pass, so the pass has to stop
            // here.
            m_pConnection.reset();
            return false;
        } else if (command == "BOX") {
            commands.push_back(command);
            ShowBox("box");
        } else if (command == "WAIT") {
            commands.push_back(command);
            QEventLoop box;
            QTimer poll;
            // Nothing signals the release to this loop, so a 5 ms timer looks for it. The socket's
            // events keep running meanwhile, which is how a later DROP can be read while WAIT is
            // still being dispatched.
            QObject::connect(&poll, &QTimer::timeout, &box, [&] {
                if (!m_pConnection)
                    box.quit();
            });
            poll.start(5);
            // An upper limit, so a release that never comes fails the test instead of hanging it.
            // With box as the context, the shot is cancelled once the loop object is gone.
            QTimer::singleShot(kWaitMs, &box, &QEventLoop::quit);
            box.exec();
            waitEndedWithoutConnection = !m_pConnection;
        }
        return true;
    }
};

// A host that blocked while waiting for a message would also block the server on the same thread,
// and the reply would never be written. This callback lets the server work during the wait.
HostPeer::Idle ServeEvents()
{
    return [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
}

// A connected host that has had its greeting.
std::unique_ptr<HostPeer> ConnectHost(TestHandler& handler)
{
    auto peer = std::make_unique<HostPeer>(ServeEvents());
    // EXPECT rather than ASSERT, as gtest's ASSERT macros need a function that returns void.
    // Reading the greeting here means that the next message a test reads is a reply, and that the
    // server already holds the connection.
    EXPECT_TRUE(peer->Connect("127.0.0.1", handler.Port(), kWaitMs));
    EXPECT_EQ(peer->NextMessage(kWaitMs), std::optional<std::string>("CONNECTED:"));
    return peer;
}

struct FramingCase {
    const char* name;
    std::vector<std::string> segments;  // each sent on its own, after the server has read the one before
    std::vector<std::vector<std::string>> passes;  // what each read pass dispatched, in order
};

// gtest finds this by its name and prints the case's name in failures instead of the raw bytes of
// the structure.
void PrintTo(const FramingCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

class FramingTest : public ::testing::TestWithParam<FramingCase> {};
}

TEST_P(FramingTest, DispatchesCompleteMessagesPassByPass)
{
    const FramingCase& c = GetParam();
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    for (const std::string& segment : c.segments) {
        // Taken before the send, so a pass that runs early still counts as new.
        const int before = handler.passes;
        ASSERT_TRUE(host->SendRaw(segment));
        ASSERT_TRUE(PumpUntil([&] { return handler.passes > before; }, kWaitMs));
        // One segment can need more than one pass, so the later ones get time to run. It also
        // keeps the next segment apart, since TCP may join bytes that are sent back to back.
        PumpFor(30);
    }
    EXPECT_EQ(handler.dispatchedPerPass, c.passes);
}

// The s suffix keeps the NULs inside the literals; a plain literal would end at the first one. A
// pass takes in at most 500 bytes: 500 letters and a NUL make 501, so the first pass dispatches
// nothing and the second, reading just the NUL, dispatches the message. An empty message after
// another one ends the pass: "A", "", "B" gives only "A", and "B" waits until the arrival of "C"
// starts the next pass. An empty message at the start of a pass is dispatched as such.
INSTANTIATE_TEST_SUITE_P(
    HostLink, FramingTest,
    ::testing::Values(
        FramingCase{"ThreeInOneSegment", {"SET_SUPPLIER:42\0LINK_NEXT\0LINK_NEXT\0"s},
                    {{"SET_SUPPLIER:42", "LINK_NEXT", "LINK_NEXT"}}},
        FramingCase{"SplitOverTwoSegments", {Repeat('a', 400), Repeat('b', 200) + "\0"s},
                    {{}, {Repeat('a', 400) + Repeat('b', 200)}}},
        FramingCase{"FiveHundredBytesThenTheNul", {Repeat('c', 500) + "\0"s},
                    {{}, {Repeat('c', 500)}}},
        FramingCase{"EmptyMessageAlone", {"\0"s}, {{""}}},
        FramingCase{"EmptyMessageHoldsBackWhatFollows",
                    {"A\0\0B\0"s, "C\0"s},
                    {{"A"}, {"B", "C"}}},
        FramingCase{"ColonsStayInTheArgument", {"PING:a:b\0"s}, {{"PING:a:b"}}}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

// Four messages give three replies: "ping:2" is skipped without an answer, and "PING" without a
// colon counts as a command with an empty argument, hence "PONG:".
TEST(HostLinkTest, CommandsGetTheirRepliesInOrder)
{
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    ASSERT_TRUE(host->SendRaw("PING:1\0ping:2\0PING:3\0PING\0"s));
    EXPECT_EQ(host->NextMessage(kWaitMs), std::optional<std::string>("PONG:1"));
    EXPECT_EQ(host->NextMessage(kWaitMs), std::optional<std::string>("PONG:3"));
    EXPECT_EQ(host->NextMessage(kWaitMs), std::optional<std::string>("PONG:"));
    EXPECT_EQ(handler.commands, (std::vector<std::string>{"PING", "PING", "PING"}));
}

TEST(HostLinkTest, HostClosingMidMessageDispatchesNothingAndDoesNotSpin)
{
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    ASSERT_TRUE(host->SendRaw("PING:half a mess"));
    // Makes sure the half message has been read before the close, so at most one further pass is
    // left for the end of the stream.
    ASSERT_TRUE(PumpUntil([&] { return handler.passes == 1; }, kWaitMs));
    host->Close();

    // Fifteen ticks of 10 ms span at least about 150 ms of running event loop. A socket that kept
    // reporting its end of file would push passes far above 2 in that time.
    int ticks = 0;
    QTimer ui;
    QObject::connect(&ui, &QTimer::timeout, [&] { ++ticks; });
    ui.start(10);
    // However slowly a loaded machine runs the loop, a spinning link makes many passes meanwhile.
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 15; }, kWaitMs)) << "the event loop stays responsive";
    EXPECT_TRUE(handler.dispatched.empty());
    EXPECT_LE(handler.passes, 2) << "one pass to see the end of file, then silence";
    EXPECT_TRUE(handler.m_pConnection) << "a host that went away stays held";
}

TEST(HostLinkTest, SecondClientIsClosedAtOnceAndTheFirstKeepsWorking)
{
    TestHandler handler(0);
    auto first = ConnectHost(handler);
    HostPeer second(ServeEvents());
    ASSERT_TRUE(second.Connect("127.0.0.1", handler.Port(), kWaitMs));
    // No message arrives because the server closes the second client without greeting it;
    // PeerClosed() tells this apart from a wait that timed out.
    EXPECT_EQ(second.NextMessage(kWaitMs), std::nullopt);
    EXPECT_TRUE(second.PeerClosed());
    EXPECT_EQ(handler.refused, 1);

    ASSERT_TRUE(first->Send("PING:still here"));
    EXPECT_EQ(first->NextMessage(kWaitMs), std::optional<std::string>("PONG:still here"));
}

TEST(HostLinkTest, HostThatWentAwayStaysHeldAndLaterHostsAreRefused)
{
    TestHandler handler(0);
    auto first = ConnectHost(handler);
    first->Close();
    // Gives the server time to see the close, so the refusal below shows that a dead connection
    // still occupies the only place.
    PumpFor(50);
    HostPeer later(ServeEvents());
    ASSERT_TRUE(later.Connect("127.0.0.1", handler.Port(), kWaitMs));
    EXPECT_EQ(later.NextMessage(kWaitMs), std::nullopt);
    EXPECT_TRUE(later.PeerClosed());
    EXPECT_EQ(handler.accepted, 1);
}

TEST(HostLinkTest, SendAfterTheHostClosedLeavesTheProgramRunning)
{
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    host->Close();
    PumpFor(50);
    // With the default action, a write that raised SIGPIPE would kill the test process, so merely
    // getting past the loop proves that the send itself prevents the signal.
    const auto previous = signal(SIGPIPE, SIG_DFL);
    std::vector<bool> results;
    for (int i = 0; i < 3; ++i) {
        // The first send after the close may still succeed, because TCP learns of the closed peer
        // only from the answer to it. That is why there are several sends with pauses and only the
        // last result is checked.
        results.push_back(handler.m_pConnection->SendText("CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1"));
        PumpFor(20);
    }
    signal(SIGPIPE, previous);
    EXPECT_FALSE(results.back()) << "a failed send is reported, not fatal";
}

TEST(HostLinkTest, PortInUseShowsFailedToOpenCommsOnceAndGoesOn)
{
    // Occupies a port with a plain socket: sin_port is zero, so bind picks a free one and
    // getsockname reports which.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t size = sizeof local;
    getsockname(holder, reinterpret_cast<sockaddr*>(&local), &size);

    // Must exist before the handler, whose constructor raises the box.
    BoxRecorder boxes;
    TestHandler handler(ntohs(local.sin_port));
    close(holder);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Failed to open Comms");
    EXPECT_EQ(boxes.Boxes()[0].icon, BoxIcon::Plain);
    EXPECT_EQ(boxes.Boxes()[0].buttons, BoxButtons::Ok);
    EXPECT_TRUE(handler.m_pListener) << "the dialog keeps its listener object and goes on";
    PumpFor(50);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(HostLinkTest, ListensAgainOnTheSamePortRightAfterClose)
{
    BoxRecorder boxes;
    unsigned port = 0;
    {
        TestHandler handler(0);
        port = handler.Port();
        auto host = ConnectHost(handler);
        // The side that closes first keeps the port in TIME_WAIT, so the order matters: the server
        // drops the connection, and the host only then sees the end and goes away.
        ASSERT_TRUE(host->Send("DROP"));  // the program closes first, keeping the port in TIME_WAIT
        ASSERT_TRUE(PumpUntil([&] { return !handler.m_pConnection; }, kWaitMs));
        host->Drain(100);
        EXPECT_TRUE(host->PeerClosed());
    }
    TestHandler again(static_cast<int32_t>(port));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(again.Port(), port);
    auto host = ConnectHost(again);
    EXPECT_EQ(again.accepted, 1);
}

TEST(HostLinkTest, PortIsTheLowSixteenBitsOfTheSetting)
{
    TestHandler probe(0);
    const unsigned port = probe.Port();
    // Frees the port for the second handler. With port 40000 the setting becomes 40000 + 196608 =
    // 236608, whose low sixteen bits are 40000 again.
    probe.m_pListener.reset();
    TestHandler handler(static_cast<int32_t>(port + 65536 * 3));
    EXPECT_EQ(handler.Port(), port);
}

TEST(HostLinkTest, ListenerAndConnectionHaveNoDelay)
{
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    ASSERT_TRUE(host->Send("PING"));
    ASSERT_TRUE(host->NextMessage(kWaitMs));
    for (const CListenSocket* socket : {handler.m_pListener.get(), handler.m_pConnection.get()}) {
        int value = 0;
        socklen_t size = sizeof value;
        ASSERT_EQ(getsockopt(socket->GetSocketHandle(), IPPROTO_TCP, TCP_NODELAY, &value, &size), 0);
        EXPECT_EQ(value, 1);
    }
}

TEST(HostLinkTest, SendServesWaitingEventsBeforeItReturns)
{
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    bool served = false;
    // A zero timer fires only when events are processed. Nothing pumps between here and the check,
    // so served can become true only inside SendText.
    QTimer::singleShot(0, [&] { served = true; });
    handler.m_pConnection->SendText("CONTROL_STATE:0UN-JOIN;0JOIN;0;1;1");
    EXPECT_TRUE(served);
    EXPECT_EQ(host->NextMessage(kWaitMs), std::optional<std::string>("CONTROL_STATE:0UN-JOIN;0JOIN;0;1;1"));
}

TEST(HostLinkTest, WithoutAHostNothingIsSent)
{
    TestHandler handler(0);
    SendToHost(handler.m_pConnection, "NO_MORE_DOCUMENTS:");
    EXPECT_FALSE(handler.m_pConnection);
}

TEST(HostLinkTest, ConnectionReleasedInsideANestedLoopEndsTheInterruptedPass)
{
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    // The release arrives while WAIT's nested loop runs, with more behind it.
    QTimer::singleShot(50, [&] { host->SendRaw("DROP\0PING:late\0"s); });
    ASSERT_TRUE(host->SendRaw("WAIT\0"s));
    ASSERT_TRUE(PumpUntil([&] { return handler.waitEndedWithoutConnection; }, kWaitMs));
    PumpFor(50);
    EXPECT_EQ(handler.commands, (std::vector<std::string>{"WAIT", "DROP"}));
    EXPECT_EQ(handler.passes, 2) << "the second pass ran nested inside the first";
    host->Drain(100);
    EXPECT_TRUE(host->PeerClosed());
}

TEST(HostLinkTest, ListenAddressDefaultsToLoopbackAndFollowsTheSettingsFile)
{
    TempProgramFolder folder;
    // Without a settings file the default applies. The address is looked up again on each call, so
    // the later writes take effect at once; the key matches in any case, and blanks around key and
    // value are ignored.
    EXPECT_EQ(HostLinkListenAddress(), "127.0.0.1");
    {
        TestHandler handler(0);
        std::string address;
        unsigned port = 0;
        ASSERT_TRUE(handler.m_pListener->GetSockName(address, port));
        EXPECT_EQ(address, "127.0.0.1");
    }
    folder.WriteFile("Scanner_Settings.vkn", "DatabasePassword=x\r\n  listenaddress = 0.0.0.0 \r\n");
    EXPECT_EQ(HostLinkListenAddress(), "0.0.0.0");
    {
        TestHandler handler(0);
        std::string address;
        unsigned port = 0;
        ASSERT_TRUE(handler.m_pListener->GetSockName(address, port));
        EXPECT_EQ(address, "0.0.0.0");
    }
    // An unusable address is not replaced by the default: opening fails and raises the same box as
    // a port in use.
    folder.WriteFile("Scanner_Settings.vkn", "ListenAddress=not an address\n");
    BoxRecorder boxes;
    TestHandler handler(0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Failed to open Comms"});
}

TEST(HostLinkTest, MessagesLongerThan64KiBAreDroppedAndTheConnectionStays)
{
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    // "PING:" is 5 bytes, so this message is exactly 65536 bytes and must pass. The first one sent
    // below has 65532 letters, 65537 bytes in all, and must be dropped.
    const std::string longest = "PING:" + Repeat('k', 64 * 1024 - 5);
    // Sent from a thread of their own: the dialog reads them on this one meanwhile.
    std::thread sender([&] {
        host->SendRaw("PING:" + Repeat('x', 64 * 1024 - 4) + "\0PING:after\0"s + longest + "\0"s);
        // Megabytes without a NUL keep nothing but the fact that they are being dropped.
        for (int i = 0; i < 16; ++i)
            host->SendRaw(Repeat('y', 64 * 1024));
        // The leading NUL ends the run being dropped, and the next message is read normally.
        host->SendRaw("\0PING:still here\0"s);
    });
    // 500 bytes a receive: served without pause until the three replies are in.
    std::vector<std::string> replies;
    QElapsedTimer clock;
    clock.start();
    while (replies.size() < 3 && clock.elapsed() < kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (auto reply = host->NextMessage(2))
            replies.push_back(*reply);
    }
    // The thread uses host and longest by reference, and destroying a thread that is still
    // joinable terminates the program.
    sender.join();
    EXPECT_EQ(replies, (std::vector<std::string>{"PONG:after", "PONG:" + Repeat('k', 64 * 1024 - 5), "PONG:still here"}));
    EXPECT_EQ(handler.commands, (std::vector<std::string>{"PING", "PING", "PING"}));
}

// Every "BOX" arrives while the box of the one before is open, as a host flooding commands that
// raise boxes does; each box stays open a moment.
TEST(HostLinkTest, PastEightOpenBoxesTheHostWaitsUntilOneCloses)
{
    constexpr int kBoxes = 30;
    TestHandler handler(0);
    auto host = ConnectHost(handler);
    int shown = 0;
    int mostOpen = 0;
    SetBoxHandler([&](const std::string&, BoxIcon, BoxButtons, const std::string&) {
        ++shown;
        mostOpen = std::max(mostOpen, OpenBoxCount());
        // One send from the test and one from each of the first 29 boxes make 30.
        if (shown < kBoxes)
            host->SendRaw("BOX\0"s);
        QEventLoop box;
        QTimer::singleShot(100, &box, &QEventLoop::quit);
        box.exec();
        return IDOK;
    });
    ASSERT_TRUE(host->SendRaw("BOX\0"s));
    // Kept in a variable so that the box handler, which refers to locals of this test, is removed
    // before anything is checked.
    const bool allShown = PumpUntil([&] { return shown == kBoxes && OpenBoxCount() == 0; }, kWaitMs);
    SetBoxHandler({});
    EXPECT_TRUE(allShown) << shown << " boxes shown";
    // Commands are still read with eight boxes open, which brings up the ninth; with nine open,
    // reading pauses until one closes.
    EXPECT_EQ(mostOpen, 9);
    ASSERT_TRUE(host->SendRaw("PING:after\0"s));
    EXPECT_EQ(host->NextMessage(kWaitMs), std::optional<std::string>("PONG:after"));
    EXPECT_EQ(std::count(handler.commands.begin(), handler.commands.end(), "BOX"), kBoxes);
}
