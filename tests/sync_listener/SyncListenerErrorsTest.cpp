/*
 * Runs the listener as a child process once for each row of a table and checks how it exits and
 * what it leaves on stderr. A row's arguments and expected message hold placeholders, which the
 * fixture fills from its temporary folder, a free port and a port it keeps occupied. Rows that end
 * with Ctrl-C wait for the READY line before SIGINT is sent, and one of them resets a client
 * connection in between. The remaining rows only wait for the process to exit.
 */
#include "FreePort.h"
#include "SyncListenerProcess.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

// The reference listener refuses what it cannot use with one line on stderr and a documented
// exit status; Ctrl-C and a failed run end it quietly.
namespace {
// Itself makes the test wait for the exit and do nothing else; the other two values make it read
// the READY line and send SIGINT.
enum class Ending {
    Itself,
    CtrlC,               // once the listener is ready
    CtrlCAfterAReset,    // once a client of the lookup has reset its connection mid-request
};

struct ErrorCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* label;
    // In arguments and message: {scenario} the scenario file, {folder} the test's folder, {free}
    // a free port (for UDP and TCP alike), {taken} a port another socket listens on.
    std::vector<std::string> arguments;
    const char* scenario;  // written to {scenario}
    Ending ending;
    int exitStatus;
    const char* message;   // a part of the one line on stderr; empty: stderr stays empty
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase; without it a failure would print the struct as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.label;
}

// Both {free} become the same number, which works because UDP and TCP ports are separate. This
// must stay above kCases, whose initialiser copies it.
const std::vector<std::string> kOwnPorts = {"--bind", "127.0.0.1", "--udp-port", "{free}", "--tcp-port", "{free}"};

std::vector<std::string> Scenario(std::vector<std::string> more = kOwnPorts)
{
    more.insert(more.begin(), {"scenario", "{scenario}"});
    return more;
}

// Takes its first list by value, so the caller's list is unchanged. With(Scenario(), {"--repeat"})
// gives nine arguments: the two that Scenario puts in front, the six of kOwnPorts and the flag.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Placeholders stay unfilled here, since their values exist only once a fixture does.
// ScenarioPortTaken pairs a free UDP port with the taken TCP one, so the clash is on TCP alone.
// The last row puts the single byte 0xE9 in its scenario, which is not valid UTF-8, and expects
// status 1 with an empty stderr.
const ErrorCase kCases[] = {
    {"CtrlCEndsARepeatedScenario", With(Scenario(), {"--repeat"}), "accept\n", Ending::CtrlC, 130, ""},
    {"CtrlCEndsTheLookup", {"lookup"}, "", Ending::CtrlC, 130, ""},
    {"RecordInAMissingFolder", With(Scenario(), {"--record", "{folder}/missing/sync.log"}), "accept\n",
     Ending::Itself, 2, "the record file {folder}/missing/sync.log: "},
    {"ALookupClientsReset", {"lookup"}, "", Ending::CtrlCAfterAReset, 130, "request from 127.0.0.1:"},
    {"AddressWithoutEquals", {"lookup", "--address", "42"}, "", Ending::Itself, 2, "'42' is not USER=ADDRESS"},
    {"LookupPortTaken", {"lookup", "--port", "{taken}"}, "", Ending::Itself, 3,
     "cannot listen on 127.0.0.1 port {taken}: "},
    {"ScenarioPortTaken", Scenario({"--bind", "127.0.0.1", "--udp-port", "{free}", "--tcp-port", "{taken}"}),
     "accept\n", Ending::Itself, 3, "tcp {taken}): "},
    {"MissingCertificate", {"lookup", "--certificate", "{folder}/missing.pem"}, "", Ending::Itself, 2,
     "the certificate {folder}/missing.pem: "},
    {"UnknownEscapeInALaterStep", Scenario(), "accept\nsend \\q\n", Ending::Itself, 2,
     "{scenario}: line 2: send: unknown escape \\q"},
    {"NonNumericSleep", Scenario(), "# a pause\nsleep abc\n", Ending::Itself, 2, "{scenario}: line 2: sleep: "},
    {"ZeroChunk", Scenario(), "accept\nserve load.zip Load.zip Data 0\n", Ending::Itself, 2, "line 2: serve: CHUNK "},
    {"NegativeChunk", Scenario(), "serve load.zip Load.zip Data -10\n", Ending::Itself, 2, "line 1: serve: CHUNK "},
    {"BrokenRegex", Scenario(), "expect-match IDENTIFY_2(\n", Ending::Itself, 2, "line 1: expect-match: "},
    {"RepeatWithoutBytes", Scenario(), "accept\nsend-repeat 100\n", Ending::Itself, 2, "line 2: send-repeat: "},
    {"NonNumericStall", Scenario(), "stall soon\n", Ending::Itself, 2, "line 1: stall: "},
    {"NoSteps", Scenario(), "# nothing to do\n", Ending::Itself, 2, "{scenario}: no steps"},
    {"FailedStepWithLatin1TextAndARecord", With(Scenario(), {"--record", "{folder}/sync.log"}),
     "timeout 100\nsend caf\xe9\n", Ending::Itself, 1, ""},
};

// The search goes on behind the inserted value, so a value that contains the key is not replaced
// again. The key must not be empty: it would match everywhere and the loop would not end.
std::string Replaced(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// A loopback TCP port with a listener on it, for as long as the object lives.
class TakenPort {
public:
    TakenPort() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        // sin_port stays 0, so the kernel picks an unused port and getsockname reads it back. If a
        // call in the chain fails, m_port stays 0, which the test checks before it starts the
        // listener.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(m_fd, 1) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~TakenPort() { close(m_fd); }
    // A copy would close the same descriptor a second time.
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    unsigned Port() const { return m_port; }

private:
    int m_fd;
    unsigned m_port = 0;
};

// Connects to the lookup, sends half a request line and resets the connection.
void ResetMidRequest(unsigned port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << strerror(errno);
    ASSERT_EQ(send(fd, "GET /ip", 7, MSG_NOSIGNAL), 7);
    usleep(300000);  // the listener waits for the rest of the line
    // Lingering switched on with a time of 0 makes close send a reset instead of the normal end of
    // stream.
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
}

class SyncListenerErrorsTest : public ::testing::TestWithParam<ErrorCase> {
protected:
    // Serves the arguments and the expected message alike, so both name the same paths and ports:
    // with 40123 taken, "tcp {taken}): " becomes "tcp 40123): ".
    std::string Filled(const std::string& text) const
    {
        std::string filled = Replaced(text, "{scenario}", ScenarioPath());
        filled = Replaced(filled, "{folder}", m_folder.path().toStdString());
        filled = Replaced(filled, "{free}", std::to_string(m_freePort));
        return Replaced(filled, "{taken}", std::to_string(m_taken.Port()));
    }
    std::string ScenarioPath() const { return m_folder.filePath("scenario.txt").toStdString(); }

    QTemporaryDir m_folder;
    TakenPort m_taken;
    // Initialised after m_taken, so the occupied port is already bound when this one is picked.
    unsigned m_freePort = FreePort();
};
}

TEST_P(SyncListenerErrorsTest, EndsWithItsStatusAndOneLineOnStderr)
{
    const ErrorCase& c = GetParam();
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_NE(m_taken.Port(), 0u);
    // The temporary stream is destroyed at the end of the statement, so the text is in the file
    // before the listener starts.
    std::ofstream(ScenarioPath(), std::ios::binary) << c.scenario;
    QStringList arguments = SyncListenerBaseArguments();
    for (const std::string& argument : c.arguments)
        arguments << QString::fromStdString(Filled(argument));
    QProcess listener;
    listener.start(SyncListenerProgram(), arguments);
    ASSERT_TRUE(listener.waitForStarted(60000)) << listener.errorString().toStdString();
    if (c.ending != Ending::Itself) {
        // waitForReadyRead also returns false when the process exits, so a listener that dies
        // early fails here with its stderr in the message.
        while (!listener.canReadLine())
            ASSERT_TRUE(listener.waitForReadyRead(60000)) << listener.readAllStandardError().toStdString();
        const QByteArray ready = listener.readLine().trimmed();
        ASSERT_TRUE(ready.startsWith("READY")) << ready.toStdString();
        if (c.ending == Ending::CtrlCAfterAReset) {
            // The port is the third word of the READY line. A missing word gives 0, and the
            // connect then fails.
            ResetMidRequest(ready.split(' ').value(2).toUInt());
            // Stopped only once it has told the reset, its whole line, however long a loaded
            // machine makes that.
            listener.setReadChannel(QProcess::StandardError);
            // canReadLine looks at the current read channel only, hence the switch to stderr.
            // Nothing is read here, so the line is still there for the checks below.
            while (!listener.canReadLine() && listener.waitForReadyRead(60000)) {
            }
            listener.setReadChannel(QProcess::StandardOutput);
        }
        kill(pid_t(listener.processId()), SIGINT);
    }
    if (!listener.waitForFinished(60000)) {
        // FAIL leaves the test at once, so the child is killed and waited for first.
        listener.kill();
        listener.waitForFinished(60000);
        FAIL() << "the listener is still running";
    }
    const std::string stderrText = listener.readAllStandardError().toStdString();
    // Status 130 is 128 plus SIGINT's number 2. The listener has to exit with it by its own doing,
    // as death by the signal would be a CrashExit.
    EXPECT_EQ(listener.exitStatus(), QProcess::NormalExit) << stderrText;
    EXPECT_EQ(listener.exitCode(), c.exitStatus) << stderrText;
    EXPECT_EQ(stderrText.find("Traceback"), std::string::npos) << stderrText;
    if (*c.message == '\0') {
        EXPECT_EQ(stderrText, "");
        return;
    }
    EXPECT_EQ(stderrText.rfind("sync-listener", 0), 0u) << stderrText;
    // The first newline must be the last character. An empty text would pass this line, because
    // npos equals 0 - 1 in size_t, but it fails the prefix check above.
    EXPECT_EQ(stderrText.find('\n'), stderrText.size() - 1) << "one line: " << stderrText;
    EXPECT_NE(stderrText.find(Filled(c.message)), std::string::npos) << stderrText;
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncListenerErrorsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.label; });
