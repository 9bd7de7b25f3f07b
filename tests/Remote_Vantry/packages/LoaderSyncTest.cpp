/*
 * Plays whole syncs against a scripted listener and checks what becomes of the batch files, the
 * loaders, that it sends: when and where they run, how long they may take, and what happens when
 * one outlives its sync. A test packs a loader, writes the listener's side as text, runs the sync
 * and compares the dialog's last operation text. The loaders leave their traces in files such as
 * runs.txt. The later fixtures run two syncs in one folder, where a process left by the first
 * holds up the second.
 */
#include "PackageSyncFixture.h"

#include "sync/CMobile_VantryDlg.h"
#include "sync/SyncState.h"

#include "EventPump.h"
#include "StalledShare.h"
#include "TestDeadline.h"
#include "ThreadWithoutCapabilities.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

#include <fstream>
#include <optional>

namespace {
class LoaderSyncTest : public PackageSyncFixture {};

// Used after the client's PROCESSED_FILES|: the listener has nothing further and the client must
// close. Scenarios in which the client gives up or stops earlier go without it.
const char* const kNoMoreData = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";

// True as well for a zombie, which has ended but has not been waited for. The state is the third
// field of the stat line, found by splitting at blanks, so this works only for process names
// without a blank.
bool IsGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return !(stat >> pidText >> name >> state) || state == "Z";
}

// Ended and waited for: not even a zombie is left.
bool IsReaped(pid_t pid)
{
    return !std::ifstream("/proc/" + std::to_string(pid) + "/stat");
}
}

TEST_F(LoaderSyncTest, DataThenBatchRunsTheBatchInTheProgramFolderThenTheMilkStep)
{
    RequireIsolatedNetwork();
    Package("data.zip", {{"Herd.dat", "herd"}});
    Script("load.zip", "Load.bat", "pwd > loader-cwd.txt\necho $$ > loader-pid.txt\n");
    // The milk step is offered, but the test lays out no milk file, so the client goes on to
    // PROCESSED_FILES| without an upload.
    const std::string text = Sync(Opening() + ServeAnswered("data.zip", "data.zip", "Data") +
                                  ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("loader-cwd.txt"), m_folder.Path() + "\n");
    EXPECT_FALSE(m_folder.ReadFile("loader-pid.txt").empty());
    EXPECT_FALSE(m_folder.Exists("Load.bat")) << "received entries go at the end";
    EXPECT_FALSE(m_folder.Exists("Herd.dat"));
}

// The same kinds of package as in the test before, in the other order. The batch file still runs,
// but with data received last the client closes instead of going on to the milk step.
TEST_F(LoaderSyncTest, BatchThenDataEndsWithoutTheMilkStep)
{
    RequireIsolatedNetwork();
    m_folder.WriteFile("Milk.dat", "milk");
    Script("load.zip", "Load.bat", "echo ran > loader-ran.txt\n");
    Package("data.zip", {{"Herd.dat", "herd"}});
    // Nothing may follow the keep-alive but the client's close.
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  ServeAnswered("data.zip", "data.zip", "Data") +
                                  "send KEEP_ALIVE_MILK\nexpect-close\n");
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("loader-ran.txt"), "ran\n");
    EXPECT_EQ(m_folder.ReadFile("Milk.dat"), "milk") << "no upload: the milk file stays";
}

TEST_F(LoaderSyncTest, TwoBatchFilesRunOneAfterTheOther)
{
    RequireIsolatedNetwork();
    // The pause leaves a gap in which a second loader started too early would write start2 between
    // start1 and end1.
    Script("one.zip", "Load1.bat", "echo start1 >> order.txt\nsleep 0.3\necho end1 >> order.txt\n");
    Script("two.zip", "Load2.bat", "echo start2 >> order.txt\necho end2 >> order.txt\n");
    const std::string text = Sync(Opening() + ServeAnswered("one.zip", "one.zip", "Batch File") +
                                  ServeAnswered("two.zip", "two.zip", "Batch File") +
                                  "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("order.txt"), "start1\nend1\nstart2\nend2\n");
}

TEST_F(LoaderSyncTest, LoaderRunningTooLongIsEndedWithWhatItStarted)
{
    RequireIsolatedNetwork();
    // Two retries at an interval of 50 ms put the time-out far below the 60 s that the loader's
    // child sleeps.
    m_timeouts["ExecuteRetries"] = "2";
    m_timeouts["WaitingForExecute"] = "50";
    // The shell starts a child and waits for it, so ending the shell alone would leave the sleep
    // running. Both ids are noted so that each can be checked.
    Script("load.zip", "Load.bat", "echo $$ > shell.pid\nsleep 60 &\necho $! > child.pid\nwait\n");
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\nexpect-close\n");
    EXPECT_EQ(text, "Timed out waiting for 'Load.bat'to complete.");
    const pid_t shell = std::stoi(m_folder.ReadFile("shell.pid"));
    const pid_t child = std::stoi(m_folder.ReadFile("child.pid"));
    EXPECT_TRUE(IsGone(shell));
    bool childGone = false;
    // The child may end a moment later than the shell, so it gets up to 200 rounds of 10 ms, about
    // 2 s.
    for (int i = 0; i < 200 && !childGone; ++i) {
        childGone = IsGone(child);
        QThread::msleep(10);
    }
    EXPECT_TRUE(childGone) << "the loader's own child was ended with it";
}

TEST_F(LoaderSyncTest, BatchFileThatCannotStartEndsTheSync)
{
    RequireIsolatedNetwork();
    // A zip tool's folder entry comes first: the name to run is the folder.
    Package("load.zip", {{"pkg/", ""}, {"pkg/Load.bat", "echo ran > loader-ran.txt\n"}});
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\nexpect-close\n");
    EXPECT_EQ(text, "Failed to start the Loading process.");
    // The batch file inside the folder is not tried in place of the folder that was named.
    EXPECT_FALSE(m_folder.Exists("loader-ran.txt"));
}

namespace {
struct LoaderNameCase {
    const char* label;
    std::string storedName;  // the entry's name as the archive holds it
    // Set, it marks the stored name as UTF-8; clear, the name's bytes are read in the code page.
    bool utf8Flag;
    std::string fsName;      // the unpacked file's name on this system
};

void PrintTo(const LoaderNameCase& c, std::ostream* out)
{
    *out << c.label;
}

class LoaderNameTest : public PackageSyncFixture, public ::testing::WithParamInterface<LoaderNameCase> {};
}

TEST_P(LoaderNameTest, TheNamedFileIsTheProgramThatRuns)
{
    RequireIsolatedNetwork();
    const LoaderNameCase& c = GetParam();
    ZipEntryPlan loader{c.storedName, "echo ran > loader-ran.txt\n"};
    loader.utf8Flag = c.utf8Flag;
    Package("load.zip", {loader});
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("loader-ran.txt"), "ran\n");
    EXPECT_EQ(ReceivedNames(), "0:" + c.fsName + "/Batch File;");
    EXPECT_FALSE(m_folder.Exists(c.fsName)) << "received entries go at the end";
}

// The first name is flagged as UTF-8 and is unpacked byte for byte. In the second, the single code
// page byte E9 becomes the two UTF-8 bytes C3 A9. The third must be started as one program name
// and not be split at its blank.
INSTANTIATE_TEST_SUITE_P(
    Names, LoaderNameTest,
    ::testing::Values(
        LoaderNameCase{"BeyondTheCodePage", "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0.sh", true,
                       "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0.sh"},
        LoaderNameCase{"CodePage", "Ferm\xE9.sh", false, "Ferm\xC3\xA9.sh"},
        LoaderNameCase{"Blanks", "Load me.bat", false, "Load me.bat"}),
    [](const ::testing::TestParamInfo<LoaderNameCase>& info) { return std::string(info.param.label); });

namespace {
// A loader that notes its start and end and runs until the test lets it go (or its folder goes).
const char* const kHeldLoader = "echo \"start $$\" >> runs.txt\n"
                                "while [ ! -e release ] && [ -e runs.txt ]; do sleep 0.01; done\n"
                                "echo \"end $$\" >> runs.txt\n";

// Leaves a held loader behind with one sync and starts the next in the same folder. Creating the
// file "release" lets the held loader finish; until then runs.txt has its start line but no end
// line.
class EarlierLoaderTest : public PackageSyncFixture {
protected:
    // A sync that the listener ends while its loader runs; the loader's process id.
    pid_t SyncLeavingItsLoaderRunning()
    {
        Script("load.zip", "Load.bat", kHeldLoader);
        // The pause before the close gives the loader time to start and write its first line, so
        // the connection goes while it is running.
        const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                      "send KEEP_ALIVE_NO_MILK\nsleep 1000\nclose\n");
        EXPECT_EQ(text, "The connection was terminated.");
        const std::string runs = m_folder.ReadFile("runs.txt");
        EXPECT_EQ(runs.rfind("start ", 0), 0u) << runs;
        // For "start 4711\n" the text from position 6 on gives 4711, as stoi stops at the line
        // end. Without the start line the result is 0 instead of an exception, and callers check
        // for it before they go on.
        const pid_t loader = runs.rfind("start ", 0) == 0 ? std::stoi(runs.substr(6)) : 0;
        EXPECT_FALSE(loader == 0 || IsGone(loader)) << "the end of the sync leaves the loader to finish its work";
        return loader;
    }

    // The next sync, with a loader that only notes its run.
    void StartSyncWithAnotherLoader()
    {
        Script("load.zip", "Load.bat", "echo second >> runs.txt\n");
        StartListener(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                      "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
        // Only starts the sync, so that a test can look at the dialog while it waits for the
        // earlier loader.
        ClickSync();
    }
};
}

TEST_F(EarlierLoaderTest, ALoaderThatOutlivesItsSyncIsReapedAsSoonAsItEnds)
{
    RequireIsolatedNetwork();
    const pid_t loader = SyncLeavingItsLoaderRunning();
    ASSERT_GT(loader, 0);
    m_folder.WriteFile("release", "");
    // Events are pumped while waiting, because no sync is running any more that would deal with
    // the loader's end.
    EXPECT_TRUE(PumpUntil([loader] { return IsReaped(loader); }, 60000)) << "no zombie stays behind";
}

TEST_F(EarlierLoaderTest, TheNextSyncsLoaderStartsOnlyOnceTheEarlierOneHasEnded)
{
    RequireIsolatedNetwork();
    const pid_t first = SyncLeavingItsLoaderRunning();
    ASSERT_GT(first, 0);
    StartSyncWithAnotherLoader();
    ASSERT_TRUE(PumpUntil([this] { return m_dialog->ArmedTimer() == SyncState::WaitingForExecute; }, 60000));
    // The armed timer shows that the sync has reached its loader step. The further half second
    // gives a second loader that wrongly started time to write its line.
    PumpFor(500);
    const std::string start = "start " + std::to_string(first) + "\n";
    EXPECT_EQ(m_folder.ReadFile("runs.txt"), start) << "two loaders must never run at once";
    EXPECT_EQ(OperationText(), "Waiting for the earlier loading process to end...");
    EXPECT_TRUE(m_dialog->grab().save(QStringLiteral(SHOTS_DIR "/sync-earlier-loader.png")));

    m_folder.WriteFile("release", "");
    EXPECT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_EQ(m_folder.ReadFile("runs.txt"), start + "end " + std::to_string(first) + "\nsecond\n");
    EXPECT_TRUE(IsReaped(first));
}

TEST_F(EarlierLoaderTest, AnEarlierLoaderThatRunsOnIsEndedAfterTheLoaderTimeOutThenTheNextRuns)
{
    RequireIsolatedNetwork();
    const pid_t first = SyncLeavingItsLoaderRunning();
    ASSERT_GT(first, 0);
    // Read afresh at each tick: this sync's loader time-out is short.
    m_timeouts["ExecuteRetries"] = "5";
    WriteTimeouts();
    StartSyncWithAnotherLoader();
    EXPECT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_TRUE(IsReaped(first)) << "ended with its whole group, as a time-out ends a loader";
    // The missing end line shows that the first loader was killed while held and did not finish by
    // itself.
    EXPECT_EQ(m_folder.ReadFile("runs.txt"), "start " + std::to_string(first) + "\nsecond\n");
}

// The program ends and starts again (a new dialog knows nothing of the loader the last one left).
TEST_F(EarlierLoaderTest, ALoaderLeftRunningBeforeARestartIsEndedAfterTheLoaderTimeOutThenTheNextRuns)
{
    RequireIsolatedNetwork();
    // Lets the held loader go however the test ends, a failed assertion included, so that it does
    // not run on afterwards.
    const auto release = qScopeGuard([this] { m_folder.WriteFile("release", ""); });
    const pid_t first = SyncLeavingItsLoaderRunning();
    ASSERT_GT(first, 0);
    m_timeouts["ExecuteRetries"] = "5";
    MakeDialog();
    StartSyncWithAnotherLoader();
    EXPECT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    // IsGone and not IsReaped: the dialog that started this loader has been replaced, so the test
    // does not insist that the ended process has been waited for.
    EXPECT_TRUE(IsGone(first)) << "ended as a time-out ends a loader, though another program started it";
    EXPECT_EQ(m_folder.ReadFile("runs.txt"), "start " + std::to_string(first) + "\nsecond\n");
}

TEST_F(EarlierLoaderTest, WhatALoaderLeftRunningHoldsBackTheNextLoaderUntilItEnds)
{
    RequireIsolatedNetwork();
    const auto release = qScopeGuard([this] { m_folder.WriteFile("release", ""); });
    // The brackets and the & move the held loop into a background subshell, so the loader ends at
    // once while the loop runs on. Inside a subshell $$ is still the outer shell's id, so the
    // number in runs.txt belongs to the loader that has ended and not to the loop.
    Script("load.zip", "Load.bat", std::string("(") + kHeldLoader + ") &\n");
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.") << "the loader itself has ended";
    const std::string runs = m_folder.ReadFile("runs.txt");
    ASSERT_EQ(runs.rfind("start ", 0), 0u) << runs;
    StartSyncWithAnotherLoader();
    ASSERT_TRUE(PumpUntil([this] { return m_dialog->ArmedTimer() == SyncState::WaitingForExecute; }, 60000));
    PumpFor(500);
    EXPECT_EQ(m_folder.ReadFile("runs.txt"), runs) << "what the loader started still runs";
    EXPECT_EQ(OperationText(), "Waiting for the earlier loading process to end...");

    m_folder.WriteFile("release", "");
    EXPECT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    const std::string ran = m_folder.ReadFile("runs.txt");
    // With runs being "start 4711\n", substr(5) is " 4711\n", which makes the expected text "end
    // 4711\nsecond\n": the held process finishes first and the new loader follows.
    EXPECT_EQ(ran.substr(runs.size()), "end" + runs.substr(5) + "second\n");
}

namespace {
using namespace std::chrono_literals;

class LoaderLockTest : public PackageSyncFixture {
protected:
    // A sync after one that left the lock held, with a loader that would note its run; the
    // operation text it ends with.
    std::string NextSync()
    {
        Script("load.zip", "Load.bat", "echo second >> runs.txt\n");
        // The program's waits for killed processes come on top of the loader's time-out.
        StartListener(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                      "send KEEP_ALIVE_NO_MILK\ntimeout 60000\nexpect-close\n");
        // The scenario expects no PROCESSED_FILES|: the client has to give up on its loader and
        // close by itself, and WaitUntilSyncEnds limits how long that may take.
        ClickSync();
        EXPECT_TRUE(WaitUntilSyncEnds(60000)) << "it waits again and again";
        EXPECT_EQ(ListenerVerdict(), "PASS");
        return OperationText();
    }
};
}

TEST_F(LoaderLockTest, AHolderThatMadeItselfUnreadableEndsTheNextSyncWithTheFailureText)
{
    RequireIsolatedNetwork();
    if (QStandardPaths::findExecutable(QStringLiteral("ssh-agent")).isEmpty())
        GTEST_SKIP() << "needs ssh-agent (openssh-client)";
    // The agent keeps descriptor 3, the lock, and makes itself unreadable to its own user.
    Script("load.zip", "Load.bat", "eval $(ssh-agent -s) > /dev/null\necho $SSH_AGENT_PID > agent.pid\n");
    // The first sync ends well because the agent goes into the background and lets the batch file
    // finish. From then on the agent is what holds the lock.
    ASSERT_EQ(Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                   "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData),
              "Sync Complete.");
    const std::string agentText = m_folder.ReadFile("agent.pid");
    // Checked first because stoi throws on an empty text.
    ASSERT_FALSE(agentText.empty());
    const pid_t agent = std::stoi(agentText);
    // Asked to end, it removes its socket.
    const auto endAgent = qScopeGuard([agent] {
        kill(agent, SIGTERM);
        PumpUntil([agent] { return IsGone(agent); }, 60000);
    });
    m_timeouts["ExecuteRetries"] = "5";
    WriteTimeouts();

    std::string text;
    {
        // With root's capabilities the agent could be read after all, and the test would not meet
        // the case it is about. The inner block keeps this object to the second sync.
        const ThreadWithoutCapabilities ordinaryUser;
        ASSERT_TRUE(ordinaryUser.Dropped());
        text = NextSync();
    }
    EXPECT_EQ(text, "Failed to start the Loading process.");
    EXPECT_FALSE(m_folder.Exists("runs.txt"));
    EXPECT_FALSE(IsGone(agent)) << "a holder it cannot see it does not kill";
}

namespace {
struct StuckLoaderCase {
    const char* label;
    bool restart;  // the program starts again between the two syncs
};

void PrintTo(const StuckLoaderCase& c, std::ostream* out)
{
    *out << c.label;
}

class StuckLoaderTest : public LoaderLockTest, public ::testing::WithParamInterface<StuckLoaderCase> {};
}

TEST_P(StuckLoaderTest, ALoaderAKillCannotEndIsLeftAndTheWindowGoesOn)
{
    RequireIsolatedNetwork();
    QTemporaryDir shareFolder;
    ASSERT_TRUE(shareFolder.isValid());
    // Optional, so that the test can let the share go with reset() while an early return still
    // ends it. Declared after the folder, it is also destroyed before the folder is removed.
    std::optional<StalledShare> share(std::in_place, shareFolder.path().toStdString());
    if (!share->Ready())
        GTEST_SKIP() << "needs a FUSE mount of its own: " << share->WhyNot();
    // A wait without bound must fail the run, not stall it.
    const TestDeadline deadline(150s, "ALoaderAKillCannotEndIsLeftAndTheWindowGoesOn");
    // The file test asks the stalled share for Herd.dat and gets no answer, so the shell hangs
    // inside a system call where even a kill does not end it.
    Script("load.zip", "Load.bat",
           "echo $$ > loader.pid\n[ -e '" + shareFolder.path().toStdString() + "/Herd.dat' ]\n");
    // So many retries keep the time-out from coming before the loader is known to hang on the
    // share. Only then is the count lowered to 1.
    m_timeouts["ExecuteRetries"] = "100000";
    MakeDialog();
    StartListener(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                  "send KEEP_ALIVE_NO_MILK\ntimeout 60000\nexpect-close\n");
    ClickSync();
    ASSERT_TRUE(PumpUntil([&] { return share->HasTakenARequest(); }, 30000)) << "the loader waits for the share";
    // Read afresh at each tick: the loader's time-out comes at once.
    m_timeouts["ExecuteRetries"] = "1";
    WriteTimeouts();
    ASSERT_TRUE(WaitUntilSyncEnds(60000));
    EXPECT_EQ(OperationText(), "Timed out waiting for 'Load.bat'to complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    const pid_t loader = std::stoi(m_folder.ReadFile("loader.pid"));
    EXPECT_FALSE(IsGone(loader)) << "the kill cannot end it: it is left";

    // A new dialog has no memory of the stuck loader and can learn of it only from what the loader
    // still holds. Both cases must end with the same text.
    if (GetParam().restart)
        MakeDialog();
    EXPECT_EQ(NextSync(), "Failed to start the Loading process.");
    EXPECT_FALSE(m_folder.Exists("runs.txt"));

    share.reset();
    EXPECT_TRUE(PumpUntil([loader] { return IsGone(loader); }, 60000)) << "killed, it ends once the share lets go";
}

INSTANTIATE_TEST_SUITE_P(Programs, StuckLoaderTest,
                         ::testing::Values(StuckLoaderCase{"SameProgram", false}, StuckLoaderCase{"AfterARestart", true}),
                         [](const ::testing::TestParamInfo<StuckLoaderCase>& info) {
                             return std::string(info.param.label);
                         });
