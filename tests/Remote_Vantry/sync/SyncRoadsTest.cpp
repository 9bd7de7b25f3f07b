// Every road of finding, connecting and identifying, against the reference listener in an
// isolated network. Each row names the fault it catches.
#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "SyncDialogFixture.h"

#include "EventPump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
// One row is one whole sync: the two settings are written into theApp, the scenario scripts the
// listener, and expected is the complete text the sync must end with.
struct Road {
    const char* name;
    // Printed only with a failed expectation, so a red row tells at once which behaviour was lost.
    const char* fault;
    const char* address;   // fixed listener address setting
    // Goes into theApp.m_str3G. It is not always what gets sent: with a fixed address the rows
    // expect the "1" form of the identification even where this is "0".
    const char* threeG;
    std::string scenario;  // "%IDENTIFY_0%" / "%IDENTIFY_1%" stand for this fixture's IDENTIFY_2
    std::string expected;
};

class SyncRoadTest : public SyncDialogFixture, public ::testing::WithParamInterface<Road> {
protected:
    void SetUp() override
    {
        RequireIsolatedNetwork();
        InstallProgram();
    }
    // The rows are built before a fixture exists, and Identify is a fixture method, so the rows
    // carry marks that are filled in here just before the listener starts.
    std::string Fill(std::string scenario) const
    {
        // Replaces every occurrence of each mark, searching from the start again after each
        // replacement. That ends only because the identification text does not contain a mark
        // itself.
        for (const auto& [mark, threeG] : {std::pair{"%IDENTIFY_0%", "0"}, std::pair{"%IDENTIFY_1%", "1"}})
            for (size_t at; (at = scenario.find(mark)) != std::string::npos;)
                scenario.replace(at, std::string(mark).size(), Identify("Farm1.SDF", threeG));
        return scenario;
    }
};

const std::string kBroadcastHello = "udp-expect HELLO-ZELVO\n";
// Built from kBroadcastHello, so it must stay below it: objects at namespace scope are initialised
// in the order in which they are defined in the file.
const std::string kAnswered = kBroadcastHello + "udp-reply HELLO-MOBILE\naccept\nexpect %IDENTIFY_0%\n";
const std::string kComplete = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";
// The road without a broadcast: the hello goes over the TCP connection, ends in a bar, and has to
// be answered before the identification comes.
const std::string kFixedHello = "accept\nexpect HELLO-ZELVO|\nsend HELLO-MOBILE\nexpect %IDENTIFY_1%\n";
const char* const kBusyText = "Another Sync operation is in progress with the Zelvo software. Please try again later.";
// Compared as a whole with what the dialog shows, so the spelling must stay letter for letter the
// same as there.
const char* const kUnknownText = "Recevied unknown response from Listener.";
}

// Checks both ends of the conversation. The dialog can show the right text after sending a message
// too many or a wrong one, and only the listener's verdict shows that.
TEST_P(SyncRoadTest, EndsWithItsText)
{
    const Road& road = GetParam();
    // theApp is a global that outlives the single test, so each row writes both settings, even
    // where one of them is empty.
    theApp.m_strAddress = QString::fromLatin1(road.address);
    theApp.m_str3G = QString::fromLatin1(road.threeG);
    // Must come before RunSync, so that the listener is there to hear the first broadcast or take
    // the connection.
    StartListener(Fill(road.scenario));
    EXPECT_EQ(RunSync(), road.expected) << road.fault;
    EXPECT_EQ(ListenerVerdict(), "PASS") << road.fault;
}

// The rows pair up around each limit. "HELLO-MOBILE" is 12 characters: with more behind it the
// answer still counts, while the shorter "HELLO" is unknown. The busy answer works the other way:
// a NUL ends it and junk after that is ignored, but one more letter makes it unknown. Datagrams
// that count as no answer, such as the padded one of 150 bytes, are followed by a second
// broadcast, which is why those scenarios go on with kAnswered. The function at the end turns the
// row's name into the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Roads, SyncRoadTest, ::testing::Values(
    Road{"BroadcastAnsweredIdentifiesWithoutHello", "a hello sent after a broadcast, or a wrong identification",
         "", "0", kAnswered + kComplete, "Sync Complete."},
    Road{"BroadcastAnswerWithTrailingBytes", "the answer compared whole instead of its first 12 bytes",
         "", "0", kBroadcastHello + "udp-reply HELLO-MOBILE|ZELVO 11.5\\0x\naccept\nexpect %IDENTIFY_0%\n" + kComplete,
         "Sync Complete."},
    Road{"NoReplyGivesUpAfterThreeBroadcasts", "a broadcast too many or too few, or a connect without answer",
         "", "0", kBroadcastHello + kBroadcastHello + kBroadcastHello + "silence 1000\n", "Unable to connect."},
    Road{"BusyListener", "the busy answer not recognised", "", "0",
         kBroadcastHello + "udp-reply REQUEST_DENIED|SYNC_BUSY\nsilence 500\n", kBusyText},
    Road{"BusyListenerWithNulAndJunk", "the busy answer compared past its NUL", "", "0",
         kBroadcastHello + "udp-reply REQUEST_DENIED|SYNC_BUSY\\0junk\nsilence 500\n", kBusyText},
    Road{"ShortHello", "a prefix of HELLO-MOBILE taken as the answer", "", "0",
         kBroadcastHello + "udp-reply HELLO\nsilence 500\n", kUnknownText},
    Road{"BusyWithMore", "the busy answer taken as a prefix", "", "0",
         kBroadcastHello + "udp-reply REQUEST_DENIED|SYNC_BUSYX\nsilence 500\n", kUnknownText},
    Road{"OverlongDatagramIsNoAnswer", "a datagram over 100 bytes read cut short and taken", "", "0",
         kBroadcastHello + "udp-reply-padded 150 HELLO-MOBILE\n" + kAnswered + kComplete, "Sync Complete."},
    Road{"EmptyDatagramIsNoAnswer", "an empty datagram taken as an unknown answer", "", "0",
         kBroadcastHello + "udp-reply \n" + kAnswered + kComplete, "Sync Complete."},
    Road{"FixedAddressSendsHelloThenIdentifies", "no hello, a broadcast, or 3G=0 with a fixed address",
         "127.0.0.1", "0", kFixedHello + kComplete, "Sync Complete."},
    Road{"FixedAddressWinsOver3G", "the lookup run although a fixed address is set", "127.0.0.1", "1",
         kFixedHello + kComplete, "Sync Complete."},
    Road{"ZeroAddressTakesTheBroadcastRoad", "0.0.0.0 taken as a fixed address", "0.0.0.0", "0",
         kAnswered + kComplete, "Sync Complete."},
    Road{"HelloAnswerMayCarryMore", "the hello answer compared whole", "127.0.0.1", "0",
         "accept\nexpect HELLO-ZELVO|\nsend HELLO-MOBILE|V2\nexpect %IDENTIFY_1%\n" + kComplete, "Sync Complete."},
    Road{"ListenerCloses", "a lost connection not ending the sync", "", "0",
         kAnswered + "close\n", "The connection was terminated."},
    Road{"CompleteThenImmediateClose", "the close reported before the data that came first", "", "0",
         kAnswered + "send REQUEST_DENIED|NO_MORE_DATA\nclose\n", "Sync Complete."},
    Road{"RefusalClosesTheConnection", "the socket left open after a refusal", "", "0",
         kAnswered + "send REQUEST_DENIED|ID_NOT_FOUND\nexpect-close\n",
         "User not found. Please set up your device through the Mobile Zelvo sync screen."},
    Road{"RefusalReasonKeepsItsBars", "the reason cut at its first bar", "", "0",
         kAnswered + "send REQUEST_DENIED|LICENCE|EXPIRED\nexpect-close\n",
         "The Sync operation has been cancelled - Response=LICENCE|EXPIRED"},
    Road{"TwoMessagesInOneWrite", "a second queued message lost", "127.0.0.1", "0",
         "accept\nexpect HELLO-ZELVO|\nsend-raw UNKNOWN_THING\\0HELLO-MOBILE\\0\nexpect %IDENTIFY_1%\n" + kComplete,
         "Sync Complete."},
    Road{"UnknownMessagesAreIgnored", "an unknown head ending or breaking the wait", "", "0",
         kAnswered + "send SOMETHING_NEW|1\nsend \n" + kComplete, "Sync Complete."}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
// The tests here count ticks and read texts in mid-sync. Those that change m_timeouts do it before
// MakeDialog, and they use short intervals so that running out of retries takes only milliseconds.
class SyncWaitTest : public SyncDialogFixture {
protected:
    void SetUp() override
    {
        RequireIsolatedNetwork();
        InstallProgram();
    }
};
}

TEST_F(SyncWaitTest, NoListenerEndsOnlyAfterTheConnectionRetries)
{
    // Fault: a refused connect ending the sync at once, or never.
    theApp.m_strAddress = QStringLiteral("127.0.0.1");
    // Four retries allow five ticks, because the sync ends on the tick that goes past the count.
    // At 60 ms each that makes at least 300 ms. No listener is started, so nothing takes the
    // connection.
    m_timeouts["ConnectionRetries"] = "4";
    m_timeouts["ConnectingToListener"] = "60";
    MakeDialog();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunSync(), "Unable to connect.");
    EXPECT_EQ(m_dialog->m_nConnectTicks, 5);
    // Only a lower limit: a loaded machine may stretch the waits, but nothing may shorten them.
    EXPECT_GE(clock.elapsed(), 5 * 60);
    EXPECT_FALSE(m_dialog->m_bListenerConnected);
}

TEST_F(SyncWaitTest, IdleWaitEndsAfterDataRetriesPlusOneTicks)
{
    // Fault: the idle count off by one, or not counted.
    m_timeouts["DataRetries"] = "3";
    // Three retries at 80 ms: the fourth tick ends the sync, so no sooner than 320 ms after the
    // click.
    m_timeouts["WaitingForData"] = "80";
    MakeDialog();
    // Keeps kAnswered up to its first mark, which leaves the text ending in "expect ", and adds
    // the real identification. The closing "expect-close" has the listener confirm that the dialog
    // hangs up by itself when the wait runs out.
    StartListener(kAnswered.substr(0, kAnswered.find("%")) + Identify("Farm1.SDF", "0") + "\nexpect-close\n");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunSync(), "Connection timeout while waiting for Data.");
    EXPECT_EQ(m_dialog->m_nDataTicks, 4);
    EXPECT_GE(clock.elapsed(), 4 * 80);
    EXPECT_EQ(ListenerVerdict(), "PASS");
}

// Without a dataset name the user counts as new, and the listener expects the identification with
// an empty name.
TEST_F(SyncWaitTest, NewUserIdentifiesWithoutDatasetAndWaitsWithoutLimit)
{
    // Fault: ".SDF" sent without a dataset name, or a new user's wait timed out.
    theApp.m_strDatasetName.clear();
    // A counted wait would end at the third tick, after about 90 ms. The listener stays silent for
    // 800 ms, so reaching its refusal proves that the retries do not apply here.
    m_timeouts["DataRetries"] = "2";
    m_timeouts["WaitingForData"] = "30";
    MakeDialog();
    StartListener("udp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\naccept\nexpect " + Identify("", "0")
                  + "\nsilence 800\nsend REQUEST_DENIED|INVALID_REQUEST\nexpect-close\n");
    // Clicks and pumps by hand instead of using RunSync, because the text shown during the wait
    // has to be read before the sync ends.
    ClickSync();
    ASSERT_TRUE(PumpUntil([this] { return OperationText().find("New User") != std::string::npos; }, 60000));
    EXPECT_EQ(OperationText(), "Connected to Listener. Waiting for Zelvo to complete New User Creation...");
    ASSERT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Zelvo cannot process the sync silently. Please sync through the Mobile Zelvo sync screen.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
}

namespace {
// The broadcasts of a discovery as they reach port 8002, each with the time the kernel took it in
// (so the test's own event loop adds nothing to the intervals).
class BroadcastTimes {
public:
    // Binds to every local address (the zeroed field means INADDR_ANY), so that broadcasts are
    // received too. The bind fails if a listener already holds the port, so a test using this
    // starts none.
    BroadcastTimes()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // Makes the kernel attach its arrival time to each datagram as a control message, which
        // Take reads back.
        setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(8002);
        // The outcome is kept for IsBound, since gtest's ASSERT macros cannot be used in a
        // constructor.
        m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BroadcastTimes() { close(m_fd); }
    bool IsBound() const { return m_bound; }

    // The arrival times, in ms, of every datagram waiting now.
    std::vector<double> Take() const
    {
        std::vector<double> times;
        for (;;) {
            // The contents are not looked at. A longer datagram would be cut to 128 bytes and
            // would still give its time.
            char data[128];
            iovec part{data, sizeof data};
            // Control messages begin with a cmsghdr, so the buffer needs that type's alignment;
            // CMSG_SPACE counts the header and padding along with the timespec.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            // recvmsg overwrites this length with what it used, so the whole message header is set
            // up anew for every datagram.
            message.msg_controllen = sizeof control;
            // With MSG_DONTWAIT an empty queue gives an error instead of blocking. This is the
            // normal way out, and any other error ends the collection in the same way.
            if (recvmsg(m_fd, &message, MSG_DONTWAIT) < 0)
                return times;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec at{};
                    // Copied rather than read through a pointer, because CMSG_DATA does not
                    // promise the alignment a timespec needs.
                    std::memcpy(&at, CMSG_DATA(c), sizeof at);
                    // Seconds and nanoseconds joined into one value in ms: 2 s and 500,000,000 ns
                    // give 2500.0.
                    times.push_back(at.tv_sec * 1000.0 + at.tv_nsec / 1e6);
                }
            }
        }
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};

// Waits until the monotonic clock stands at phaseMs past one of its 200 ms marks. A coarse timer
// moves its tick by up to 5 per cent towards such a mark, so a state armed half-way between two
// of them shows that error at once.
void WaitForPhase(int phaseMs)
{
    using namespace std::chrono;
    // phaseMs must lie from 0 to 199, or the loop never ends. The short sleep gives several looks
    // within the one matching millisecond; if that is still missed, the next chance comes 200 ms
    // later.
    while (duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() % 200 != phaseMs)
        std::this_thread::sleep_for(microseconds(200));
}

// The interval and kind of every Qt timer that fires while it is installed, as the program set
// them: what the program controls of its pace, whatever a loaded machine adds to it.
class FiredTimers : public QObject {
public:
    // A filter on the application object sees events for every object in the main thread, so the
    // dialog's timers need not be known here. The application must exist before this object and
    // outlive it.
    FiredTimers() { QCoreApplication::instance()->installEventFilter(this); }
    ~FiredTimers() override { QCoreApplication::instance()->removeEventFilter(this); }

    struct Fired {
        int intervalMs;
        Qt::TimerType type;
    };
    const std::vector<Fired>& All() const { return m_fired; }

protected:
    // Runs before the timer itself gets the event, so the interval is noted before a timeout
    // handler can set the next state's.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Timer events also reach objects that use startTimer directly. They are no QTimer, so the
        // cast gives null and they are left out.
        if (event->type() == QEvent::Timer)
            if (const auto* timer = qobject_cast<QTimer*>(watched))
                m_fired.push_back({timer->interval(), timer->timerType()});
        // False passes the event on. Returning true would swallow the tick and stall the sync
        // being watched.
        return false;
    }

private:
    std::vector<Fired> m_fired;
};
}

TEST_F(SyncWaitTest, BroadcastsComeNoSoonerThanTheStatesIntervalOnAPreciseTimer)
{
    // Fault: a coarse state timer, which ticks up to 5 per cent (here 30 ms) early or late.
    BroadcastTimes broadcasts;
    ASSERT_TRUE(broadcasts.IsBound());
    // The first broadcast falls 80 + 20 = 100 ms past a mark. 600 ms is three whole marks, so the
    // following broadcasts are due half-way between two marks as well.
    m_timeouts["FindListener"] = "20";
    m_timeouts["ListenerDiscovery"] = "600";
    m_timeouts["ListenerRetries"] = "6";
    MakeDialog();
    FiredTimers timers;
    // The first broadcast, 20 ms after the click, then comes half-way between two marks.
    WaitForPhase(80);
    EXPECT_EQ(RunSync(), "Unable to connect.");
    const std::vector<double> times = broadcasts.Take();
    // Must be an ASSERT: six broadcasts give the five intervals measured below, and the checks
    // mean nothing with another number.
    ASSERT_EQ(times.size(), 6u);
    // Each tick is armed after the broadcast before it: a loaded machine makes an interval
    // longer, only an early tick makes it shorter.
    for (size_t tick = 1; tick < times.size(); ++tick)
        EXPECT_GE(times[tick] - times[tick - 1], 599) << "tick " << tick;
    int discoveryTicks = 0;
    for (const FiredTimers::Fired& fired : timers.All()) {
        // Recognises the discovery's timer by its interval alone, so no other entry in m_timeouts
        // of this test may be set to 600.
        if (fired.intervalMs != 600)
            continue;
        ++discoveryTicks;
        EXPECT_EQ(fired.type, Qt::PreciseTimer) << "a coarse timer may tick 30 ms early or late";
    }
    // Without this count the type check above would pass even if no timer had been seen with that
    // interval.
    EXPECT_GE(discoveryTicks, 5) << "the discovery's ticks come from a timer set to its state's interval";
}

TEST_F(SyncWaitTest, KnownUserWaitsForParlourData)
{
    MakeDialog();
    // The 300 ms of silence hold the waiting state long enough for the texts to be read before the
    // completion arrives.
    StartListener(kAnswered.substr(0, kAnswered.find("%")) + Identify("Farm1.SDF", "0") + "\nsilence 300\n" + kComplete);
    ClickSync();
    ASSERT_TRUE(PumpUntil([this] { return OperationText() == "Connected to Listener. Waiting for Parlour Data..."; }, 60000));
    // The texts are checked in mid-sync and again after the end, to show that the status line and
    // the button go back to their idle wording.
    EXPECT_EQ(StatusText(), "Sync In Progress...");
    EXPECT_EQ(ButtonText(), "Cancel Sync");
    ASSERT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Sync Complete.");
    EXPECT_EQ(StatusText(), "Press 'Sync Dataset' to start the synchronisation process.");
    EXPECT_EQ(ButtonText(), "Sync Dataset");
    EXPECT_EQ(ListenerVerdict(), "PASS");
}

TEST_F(SyncWaitTest, CancelThenANewSyncGetsNoStaleTick)
{
    // Fault: a tick of the cancelled sync reaching the new one ("Cannot read data when not
    // connected." before the new connection is made).
    theApp.m_strAddress = QStringLiteral("127.0.0.1");
    m_timeouts["ConnectToListener"] = "150";
    MakeDialog();
    // Two connections in one script. The first must deliver its hello and then be closed by the
    // dialog; only the second is answered and carried through.
    StartListener("accept\nexpect HELLO-ZELVO|\nexpect-close\naccept\nexpect HELLO-ZELVO|\nsend HELLO-MOBILE\nexpect "
                  + Identify("Farm1.SDF", "1") + "\n" + kComplete);
    ClickSync();
    // Cancels while a state timer is running, which is when a left-over tick could reach the next
    // sync. By then the first hello must be out, or the listener's verdict fails.
    ASSERT_TRUE(PumpUntil([this] { return m_dialog->ArmedTimer() == 1004; }, 60000));
    // The same button cancels while a sync runs and starts one when none does, so these three
    // clicks mean start, cancel, start.
    ClickSync();
    EXPECT_EQ(OperationText(), "The sync was Cancelled by the user.");
    // 0 means that no timer is armed. The cancel has to stop the timer within the click, because
    // the new sync follows at once.
    EXPECT_EQ(m_dialog->ArmedTimer(), 0);
    ClickSync();
    // The new sync must stand at its own first timer again, not at the 1004 of the cancelled one.
    EXPECT_EQ(m_dialog->ArmedTimer(), 1000);
    EXPECT_TRUE(m_dialog->ReceivedFileMap.empty());
    ASSERT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
}

TEST_F(SyncWaitTest, UnreadableVersionEndsTheSyncBeforeTheIdentification)
{
    // Fault: an identification without the program's version, or the running image read instead
    // of the file next to the settings.
    for (const bool present : {true, false}) {
        if (present)
            m_folder.WriteFile("Remote_Vantry", "not a program");
        else
            ASSERT_TRUE(QFile::remove(QString::fromStdString(m_folder.PathOf("Remote_Vantry"))));
        // Made in the first round only, so the second one also shows that the same dialog can
        // start again after a failed sync.
        if (!m_dialog)
            MakeDialog();
        // The connection is still made. "expect-close" straight after "accept" fails the verdict
        // if any identification is sent.
        StartListener("udp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\naccept\nexpect-close\n");
        EXPECT_EQ(RunSync(), "Failed to read File version information") << (present ? "no note" : "no file");
        EXPECT_EQ(ListenerVerdict(), "PASS");
    }
}

namespace {
struct LookupRoad {
    const char* name;
    const char* fault;
    QStringList server;  // the lookup service's options; empty: no service at all
    std::string expected;
};

// Serves both TEST_F and TEST_P. The TEST_F tests have no parameter, so they must not call
// GetParam.
class SyncLookupTest : public SyncDialogFixture, public ::testing::WithParamInterface<LookupRoad> {
protected:
    void SetUp() override
    {
        RequireIsolatedNetwork();
        InstallProgram();
        // Chooses the lookup, but only while no fixed address is set, since that would win over
        // it.
        theApp.m_str3G = QStringLiteral("1");
    }
};

const char* const kKey = "1234567890123456789";
const char* const kLookupFailed = "Failed to look up Listener IP address.";
}

TEST_F(SyncLookupTest, LookedUpAddressIsGreetedAndIdentifiesWith3G)
{
    // Fault: a wrong path, user number or key in the request; no hello after a lookup.
    StartLookup({"--address", "42=127.0.0.1", "--key", kKey});
    // Comes after StartLookup, because the base address is that of the running service.
    WriteLookupSettings(m_lookup.BaseAddress(), kKey);
    StartListener("accept\nexpect HELLO-ZELVO|\nsend HELLO-MOBILE\nexpect " + Identify("Farm1.SDF", "1") + "\n" + kComplete);
    EXPECT_EQ(RunSync(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    // The line end belongs to the searched text, so the request also fails the check if something
    // follows the key.
    EXPECT_NE(m_lookup.Record().find(std::string("GET /ip/ip_get.php?user_id=42&key=") + kKey + "\n"), std::string::npos)
        << m_lookup.Record();
}

TEST_P(SyncLookupTest, UnusableAnswerEndsTheSync)
{
    const LookupRoad& road = GetParam();
    if (road.server.isEmpty()) {
        // Nothing is started on this port, so the request finds no service.
        WriteLookupSettings("http://127.0.0.1:1", kKey);
    } else {
        StartLookup(road.server);
        WriteLookupSettings(m_lookup.BaseAddress(), kKey);
    }
    // The listener is to hear nothing at all: a failed lookup must not fall back to a broadcast or
    // a connection.
    StartListener("silence 300\n");
    EXPECT_EQ(RunSync(), road.expected) << road.fault;
    EXPECT_EQ(ListenerVerdict(), "PASS") << road.fault;
}

// In the first row the service knows user 7 while the dialog asks for 42, which gives the
// service's own "not found" answer. The same words with a line end count as an unusable body and
// give the general text.
INSTANTIATE_TEST_SUITE_P(Answers, SyncLookupTest, ::testing::Values(
    LookupRoad{"NotFound", "the service's own answer not told apart", {"--address", "7=127.0.0.1"},
               "No IP address for the requested user number."},
    LookupRoad{"NotFoundWithLineEnd", "the body trimmed", {"--body", "ERROR:NOT_FOUND\\r\\n"}, kLookupFailed},
    LookupRoad{"AddressWithLineEnd", "the body trimmed", {"--body", "127.0.0.1\\n"}, kLookupFailed},
    LookupRoad{"EmptyBody", "an empty body taken as an address", {"--body", ""}, kLookupFailed},
    LookupRoad{"NotFoundPage", "an error page taken as an address", {"--status", "404", "--body", "<html>404 Not Found</html>"},
               kLookupFailed},
    LookupRoad{"NoService", "an unreachable service not ending the sync", {}, kLookupFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncLookupTest, MissingLookupSettingsEndTheSync)
{
    // Fault: a request to an empty address, or a hang.
    m_folder.WriteFile("Vantry_Lookup.vkn", "LookupKey=1\r\n");
    // The settings are read again after the file is rewritten, since theApp would otherwise keep
    // what it had loaded before.
    theApp.LoadLookupSettings();
    EXPECT_EQ(RunSync(), kLookupFailed);
}
