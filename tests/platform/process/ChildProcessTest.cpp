/*
 * Starts real shell scripts through ChildProcess and checks what the child inherits, how it is
 * killed and when it is reaped. Scripts write what they see to files in a temporary folder, which
 * the test reads after the child has ended. The end is noticed in one of three ways: EndsWithin
 * polls HasEnded, Wait calls waitpid directly, or the event loop runs while the object reaps by
 * itself. Pid goes back to 0 once the object has reaped its child, so tests that need the number
 * later save it first.
 */
#include "ChildProcess.h"
#include "ProcessLook.h"
#include "ProgramCommand.h"
#include "ProcessSignals.h"
#include "EventPump.h"
#include "StalledShare.h"
#include "TestDeadline.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {
using namespace std::chrono_literals;


class ChildProcessTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    // The stream is a temporary, so the script is flushed and closed by the end of the statement,
    // before a child can read it.
    void Script(const std::string& name, const std::string& text) const { std::ofstream(P(name)) << text; }

    bool Start(ChildProcess& child, const std::string& script, const std::vector<std::string>& args,
               ChildProcess::Grouping grouping) const
    {
        // ProgramCommand returns the whole command; its first element is the program to start and
        // the rest are its arguments.
        const std::vector<std::string> command = ProgramCommand(P(script), args);
        return child.Start(command.front(), {command.begin() + 1, command.end()}, m_dir.path().toStdString(), grouping);
    }

    // Waits for the child and gives its exit code (-1 when it did not end normally).
    static int Wait(pid_t pid)
    {
        // Reaps the child behind the object's back, so the tests using it don't ask HasEnded
        // afterwards. A child killed by a signal gives -1, not an exit code.
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    static bool EndsWithin(ChildProcess& child, std::chrono::milliseconds limit)
    {
        // The steady clock keeps the limit right when the system time is changed. No events are
        // served here, so the end has to be found by HasEnded itself.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (child.HasEnded())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    QTemporaryDir m_dir;
};
}

TEST_F(ChildProcessTest, RunsInTheFolderInAGroupOfItsOwnWithNothingOfOurs)
{
    // A descriptor without close-on-exec, as a library might leave one.
    const int leaked = open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are open in the child in any case, so a lower one would prove nothing about
    // inheritance.
    ASSERT_GE(leaked, 3);
    // Here $$ is the shell's own pid, so ls lists the shell's descriptors and not its own. The cat
    // ends at once just because stdin is at its end; an inherited terminal would leave it waiting.
    Script("Load.bat", "pwd > where.txt\n"
                       "echo $$ > pid.txt\n"
                       "ps -o pgid= -p $$ | tr -d ' ' > group.txt\n"
                       "cat > stdin.txt\n"
                       "ls /proc/$$/fd > fds.txt\n");
    ChildProcess child;
    ASSERT_TRUE(Start(child, "Load.bat", {}, ChildProcess::Grouping::OwnGroup));
    const pid_t pid = child.Pid();
    ASSERT_TRUE(EndsWithin(child, 60000ms));
    close(leaked);

    EXPECT_EQ(ReadWhole(P("where.txt")), m_dir.path().toStdString() + "\n");
    EXPECT_EQ(ReadWhole(P("pid.txt")), std::to_string(pid) + "\n");
    // A group number equal to the child's own pid means that it leads a new group.
    EXPECT_EQ(ReadWhole(P("group.txt")), std::to_string(pid) + "\n");
    EXPECT_EQ(ReadWhole(P("stdin.txt")), "") << "stdin is /dev/null";
    EXPECT_EQ(ReadWhole(P("fds.txt")).find(std::to_string(leaked) + "\n"), std::string::npos) << ReadWhole(P("fds.txt"));
    EXPECT_EQ(child.Pid(), 0) << "reaped";
}

// The programs ignore SIGPIPE; the loaders and copies they start must not inherit that.
TEST_F(ChildProcessTest, ChildrenGetTheDefaultBrokenPipeSignal)
{
    struct sigaction ignore {}, previous {};
    // An ignored signal stays ignored across exec, unlike a handler, so the child keeps this
    // setting unless it is reset before the program starts.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
    Script("signals.sh", "grep SigIgn /proc/$$/status > sigign.txt\n");
    for (ChildProcess::Grouping grouping :
         {ChildProcess::Grouping::Inherit, ChildProcess::Grouping::OwnGroup, ChildProcess::Grouping::NewSession}) {
        // Without this, the file from the previous grouping could pass for the result of the
        // current one.
        std::remove(P("sigign.txt").c_str());
        ChildProcess child;
        ASSERT_TRUE(Start(child, "signals.sh", {}, grouping));
        EXPECT_TRUE(EndsWithin(child, 60000ms));
        const std::string status = ReadWhole(P("sigign.txt"));
        // Makes sure the script really wrote its line; an empty text would otherwise pass the next
        // check.
        EXPECT_NE(status.find("SigIgn:"), std::string::npos) << int(grouping);
        EXPECT_FALSE(StatusIgnoresSignal(status, SIGPIPE)) << int(grouping) << ": " << status;
    }
    // The setting belongs to the whole test process, so it is put back for the tests that follow.
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(ChildProcessTest, StillRunningUntilItEnds)
{
    Script("wait.sh", "while [ ! -e go ]; do sleep 0.01; done\n");
    ChildProcess child;
    ASSERT_TRUE(Start(child, "wait.sh", {}, ChildProcess::Grouping::OwnGroup));
    // The script can't finish before the file go exists, so each of the 20 calls must return
    // false, and without blocking.
    for (int tick = 0; tick < 20; ++tick) {
        EXPECT_FALSE(child.HasEnded()) << "tick " << tick;
        std::this_thread::sleep_for(5ms);
    }
    std::ofstream(P("go")) << "";
    EXPECT_TRUE(EndsWithin(child, 60000ms));
    EXPECT_TRUE(child.HasEnded()) << "asked again after the reaping";
}

TEST_F(ChildProcessTest, KillGroupEndsTheShellAndWhatItStarted)
{
    // The $! is the pid of the background sleep, and wait keeps the shell alive so that there are
    // two processes to kill.
    Script("Load.bat", "sleep 60 &\necho $! > background.txt\nwait\n");
    ChildProcess child;
    ASSERT_TRUE(Start(child, "Load.bat", {}, ChildProcess::Grouping::OwnGroup));
    const pid_t shell = child.Pid();
    // The shell creates the file before it writes the number, so the loop waits for content and
    // not for the file; 6000 rounds of 10 ms are a minute.
    for (int i = 0; i < 6000 && ReadWhole(P("background.txt")).empty(); ++i)
        std::this_thread::sleep_for(10ms);
    const pid_t background = std::stoi(ReadWhole(P("background.txt")));
    ASSERT_FALSE(child.HasEnded());

    child.KillGroup();
    EXPECT_EQ(child.Pid(), 0);
    EXPECT_TRUE(IsGone(shell));
    bool backgroundGone = false;
    // The sleep is not our child, so KillGroup can't reap it. Another process does that once the
    // shell is gone, which may take a moment.
    for (int i = 0; i < 6000 && !backgroundGone; ++i) {
        backgroundGone = IsGone(background);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(backgroundGone) << "the loader's own child was killed with it";
}

TEST_F(ChildProcessTest, KillGroupLeavesAChildThatCannotEndAndReapsItOnceItDoes)
{
    ASSERT_EQ(mkdir(P("share").c_str(), 0700), 0);
    // Held in an optional so that the test can take the share down halfway through.
    std::optional<StalledShare> share(std::in_place, P("share"));
    if (!share->Ready())
        GTEST_SKIP() << "needs a FUSE mount of its own: " << share->WhyNot();
    // A kill that waits for ever must fail the run, not stall it.
    const TestDeadline deadline(120s, "KillGroupLeavesAChildThatCannotEndAndReapsItOnceItDoes");
    Script("Load.bat", "[ -e share/file ]\n");
    ChildProcess child;
    ASSERT_TRUE(Start(child, "Load.bat", {}, ChildProcess::Grouping::OwnGroup));
    const pid_t pid = child.Pid();
    // The kill must come while the child is stuck in the request; any earlier and it would simply
    // die.
    ASSERT_TRUE(PumpUntil([&] { return share->HasTakenARequest(); }, 60000)) << "the child waits for the share";

    child.KillGroup();
    // KillGroup gives up waiting but keeps the pid, since the process still exists and must be
    // reaped later.
    EXPECT_EQ(child.Pid(), pid) << "left, not reaped";
    EXPECT_FALSE(IsGone(pid));

    // Taking the share down releases the stuck request, and the pending kill can then take effect.
    share.reset();
    // A zombie still has its /proc entry, so the missing file proves that the child was reaped.
    // The test doesn't call HasEnded, which could reap it and hide a failure.
    EXPECT_TRUE(PumpUntil([pid] { return !std::ifstream("/proc/" + std::to_string(pid) + "/stat"); }, 60000))
        << "reaped as soon as it ends, with nobody asking";
    EXPECT_EQ(child.Pid(), 0);
}

TEST_F(ChildProcessTest, NewSessionDetachesTheChild)
{
    Script("update.sh", "ps -o sid= -p $$ | tr -d ' ' > session.txt\necho \"$1\" > argument.txt\n");
    ChildProcess child;
    ASSERT_TRUE(Start(child, "update.sh", {"-pre-update"}, ChildProcess::Grouping::NewSession));
    const pid_t pid = child.Pid();
    ASSERT_TRUE(EndsWithin(child, 60000ms));
    // A session number equal to the child's pid means that it leads a session of its own.
    EXPECT_EQ(ReadWhole(P("session.txt")), std::to_string(pid) + "\n");
    EXPECT_EQ(ReadWhole(P("argument.txt")), "-pre-update\n");
}

TEST_F(ChildProcessTest, ArgumentsArriveAsTheyAreInTheGivenFolder)
{
    ChildProcess child;
    // $0 is the first argument after the script: what the script sees, written line by line.
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "pwd > out; printf '%s\\n' \"$0\" \"$1\" >> out", "-post-update", "a b \"c\""},
                            m_dir.path().toStdString()));
    EXPECT_GT(child.Pid(), 0);
    EXPECT_EQ(Wait(child.Pid()), 0);
    // The space and the quotes arrive unchanged, so no shell has split or unquoted the arguments
    // on the way; printf repeats its format for each one.
    EXPECT_EQ(ReadWhole(P("out")), m_dir.path().toStdString() + "\n-post-update\na b \"c\"\n");
}

TEST_F(ChildProcessTest, AProgramThatIsNotThereIsNotStarted)
{
    ChildProcess child;
    // Start itself reports a program that can't be run, and below also a folder that can't be
    // entered, so callers needn't watch for an early exit.
    EXPECT_FALSE(child.Start(P("missing"), {}, m_dir.path().toStdString()));
    EXPECT_EQ(child.Pid(), 0);
    EXPECT_FALSE(child.Start("/bin/true", {}, P("no such folder")));
    // An object without a child counts as ended.
    EXPECT_TRUE(child.HasEnded());
}

TEST_F(ChildProcessTest, CloseOnExecDescriptorsStayBehind)
{
    const int fd = open(P("held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "test -e /proc/self/fd/" + std::to_string(fd)}, m_dir.path().toStdString()));
    // Exit code 1 is the shell's "does not exist"; 0 would mean that the descriptor was inherited.
    EXPECT_EQ(Wait(child.Pid()), 1) << "the child sees the descriptor";
    close(fd);
}

namespace {
struct NameCase {
    const char* label;
    std::string name;  // UTF-8, as the file system holds it
};

// GoogleTest finds this by argument lookup and prints the label in place of the raw bytes of the
// struct.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.label;
}

class ChildProcessNameTest : public ChildProcessTest, public ::testing::WithParamInterface<NameCase> {};
}

TEST_P(ChildProcessNameTest, TheNamedProgramRunsInTheNamedFolder)
{
    // The same name serves as folder and as program, so it has to survive both as working
    // directory and in the command.
    const std::string folder = P(GetParam().name);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string program = folder + "/" + GetParam().name + ".sh";
    std::ofstream(program) << "pwd > ran.txt\n";

    const std::vector<std::string> command = ProgramCommand(program, {});
    ChildProcess child;
    ASSERT_TRUE(child.Start(command.front(), {command.begin() + 1, command.end()}, folder));
    EXPECT_EQ(Wait(child.Pid()), 0);
    EXPECT_EQ(ReadWhole(folder + "/ran.txt"), folder + "\n");
}

// Test names take plain letters and digits, so the label is used for them and not the name under
// test.
INSTANTIATE_TEST_SUITE_P(Names, ChildProcessNameTest,
                         ::testing::Values(NameCase{"Ascii", "Load"}, NameCase{"CodePage", "Ferm\xC3\xA9"},
                                           NameCase{"BeyondTheCodePage", "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(ChildProcessTest, AWatchedChildIsReapedAsSoonAsItEndsWithNobodyAsking)
{
    Script("wait.sh", "while [ ! -e go ]; do sleep 0.01; done\n");
    ChildProcess child;
    ASSERT_TRUE(Start(child, "wait.sh", {}, ChildProcess::Grouping::OwnGroup));
    const pid_t pid = child.Pid();
    // From here the event loop notices the end, so the loop below serves events and watches /proc
    // without asking the object.
    child.ReapWhenEnded();
    std::ofstream(P("go")) << "";
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until && std::ifstream("/proc/" + std::to_string(pid) + "/stat"))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(std::ifstream("/proc/" + std::to_string(pid) + "/stat")) << "no zombie is left";
    EXPECT_EQ(child.Pid(), 0);
    // Asked after the /proc check on purpose, as HasEnded can reap the child itself.
    EXPECT_TRUE(child.HasEnded());
}

// The program runs on after an update whose start failed: the loader it started before is still its own.
TEST_F(ChildProcessTest, AFailedStartKeepsTheChildStartedBefore)
{
    Script("wait.sh", "while [ ! -e go ]; do sleep 0.01; done\n");
    ChildProcess child;
    ASSERT_TRUE(Start(child, "wait.sh", {}, ChildProcess::Grouping::OwnGroup));
    const pid_t pid = child.Pid();
    child.ReapWhenEnded();
    // The failed start must change neither the pid nor the watch set just before; the loop below
    // shows that the first child is still reaped through events.
    EXPECT_FALSE(child.Start(P("missing"), {}, m_dir.path().toStdString()));
    EXPECT_EQ(child.Pid(), pid);
    EXPECT_FALSE(child.HasEnded());
    std::ofstream(P("go")) << "";
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until && std::ifstream("/proc/" + std::to_string(pid) + "/stat"))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(std::ifstream("/proc/" + std::to_string(pid) + "/stat")) << "no zombie is left";
    EXPECT_TRUE(child.HasEnded());
}
