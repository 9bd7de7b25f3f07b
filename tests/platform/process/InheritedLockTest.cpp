/*
 * Checks a file lock that a started program inherits as an open descriptor, so that the lock lasts
 * until the processes keeping it have ended. Small shell scripts run in a temporary folder and
 * report their process ids through text files, which the tests read back. The usual order is to
 * take the lock, start the program with its descriptor, note the program's group and drop our own
 * hold. A second InheritedLock then tries the same file, and the tests look at which processes
 * KillHolders ended and which it spared.
 */
#include "ChildProcess.h"
#include "InheritedLock.h"
#include "ProcessLook.h"
#include "ProgramCommand.h"
#include "StalledShare.h"
#include "TestDeadline.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace {
using namespace std::chrono_literals;


// Polls every 5 ms. The condition is tried before the clock is read, so it runs at least once, and
// a condition with an effect, such as Take(), is repeated until it succeeds.
bool Within(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A loader whose shell ends at once, leaving behind a process that keeps the lock until "go"
// exists and one of its group that has closed the lock.
const char* const kLoaderLeavingChildren = "(while [ ! -e go ] && [ -e Load.bat ]; do sleep 0.01; done) &\n"
                                           "echo $! > holder.txt\n"
                                           "sleep 60 3<&- &\n"
                                           "echo $! > other.txt\n";

class InheritedLockTest : public ::testing::Test {
protected:
    // The same folder is the working directory of the started scripts, so a relative name in a
    // script and P() of that name meet at one file.
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }

    // Starts the loader with the lock, lets our own hold go and waits for its shell to end; the
    // process that keeps the lock, which is no child of ours.
    pid_t StartedLoaderThatLeavesAHolder()
    {
        // The stream is a temporary and closes at the end of the statement, so the script is
        // complete on disk before it is started.
        std::ofstream(P("Load.bat")) << kLoaderLeavingChildren;
        InheritedLock lock(P("loader.lock"));
        EXPECT_EQ(lock.Take(), InheritedLock::Outcome::Taken);
        ChildProcess loader;
        const std::vector<std::string> command = ProgramCommand(P("Load.bat"), {});
        // The program gets the lock's descriptor, which the script knows as 3: "3<&-" closes it
        // for the second child, while the first child keeps it.
        EXPECT_TRUE(loader.Start(command.front(), {command.begin() + 1, command.end()}, m_dir.path().toStdString(),
                                 ChildProcess::Grouping::OwnGroup, lock.Descriptor()));
        // The loader leads a group of its own, so its process id also names the group. The group
        // has to be noted while we know it, because the shell is gone by the time somebody wants
        // to kill what it left.
        EXPECT_TRUE(lock.NoteHoldersGroup(loader.Pid()));
        // The shell writes both text files itself before it ends, so they can be read without
        // further waiting once it has ended.
        EXPECT_TRUE(Within([&] { return loader.HasEnded(); }, 60000ms));
        const std::string holder = ReadWhole(P("holder.txt"));
        // 0 stands for "no process id". Callers assert on it first, because IsGone(0) would find
        // no such process and answer true.
        return holder.empty() ? 0 : std::stoi(holder);
    }

    QTemporaryDir m_dir;
};
}

TEST_F(InheritedLockTest, WhatTheStartedProgramLeftRunningKeepsTheLockUntilItEnds)
{
    const pid_t holder = StartedLoaderThatLeavesAHolder();
    ASSERT_GT(holder, 0);
    EXPECT_EQ(InheritedLock(P("loader.lock")).Take(), InheritedLock::Outcome::Held)
        << "the loader's shell has ended and we let go, but its child runs on";
    // Creating the empty file ends the holder's loop, which looks for it about every 10 ms.
    std::ofstream(P("go")) << "";
    InheritedLock next(P("loader.lock"));
    EXPECT_TRUE(Within([&] { return next.Take() == InheritedLock::Outcome::Taken; }, 60000ms));
    EXPECT_TRUE(IsGone(holder));
    // The refusal has to work between two objects in one process as well, not just between
    // processes.
    EXPECT_EQ(InheritedLock(P("loader.lock")).Take(), InheritedLock::Outcome::Held) << "while the next one holds it";
    // This child closed the lock and does not look for "go", so it would sleep on after the test.
    kill(std::stoi(ReadWhole(P("other.txt"))), SIGKILL);
}

TEST_F(InheritedLockTest, KillHoldersEndsHoldersThatAreNoChildrenOfOursWithTheirGroup)
{
    const pid_t holder = StartedLoaderThatLeavesAHolder();
    ASSERT_GT(holder, 0);
    // This process never keeps the lock, so its end can come only from killing the group, not from
    // killing holders one by one.
    const pid_t other = std::stoi(ReadWhole(P("other.txt")));
    InheritedLock waiting(P("loader.lock"));
    ASSERT_EQ(waiting.Take(), InheritedLock::Outcome::Held);

    waiting.KillHolders();
    // Asked once and without polling: KillHolders must not return before a holder it can end has
    // ended. The other process holds nothing, so its end is polled for below.
    EXPECT_TRUE(IsGone(holder)) << "waited for";
    EXPECT_EQ(waiting.Take(), InheritedLock::Outcome::Taken);
    EXPECT_TRUE(Within([&] { return IsGone(other); }, 60000ms)) << "the rest of the loader's group goes too";
    // The test process has tried the lock itself and must not be taken for a holder.
    EXPECT_FALSE(IsGone(getpid()));
}

TEST_F(InheritedLockTest, KillHoldersLeavesAHolderThatCannotEndHoldingTheLock)
{
    ASSERT_EQ(mkdir(P("share").c_str(), 0700), 0);
    // Optional, so that the share can be ended in the middle of the test with reset().
    std::optional<StalledShare> share(std::in_place, P("share"));
    if (!share->Ready())
        GTEST_SKIP() << "needs a FUSE mount of its own: " << share->WhyNot();
    // A kill that waits for ever must fail the run, not stall it.
    const TestDeadline deadline(120s, "KillHoldersLeavesAHolderThatCannotEndHoldingTheLock");
    // The shell looks up the file itself, so it is the shell, with the lock open, that gets stuck
    // in the call until the share answers.
    std::ofstream(P("Load.bat")) << "echo $$ > holder.txt\n[ -e share/file ]\n";
    // Declared outside the block below, because the loader is still asked about after our own lock
    // object has gone.
    ChildProcess loader;
    {
        // The end of this block drops our hold and leaves the loader as the one holder.
        InheritedLock lock(P("loader.lock"));
        ASSERT_EQ(lock.Take(), InheritedLock::Outcome::Taken);
        const std::vector<std::string> command = ProgramCommand(P("Load.bat"), {});
        ASSERT_TRUE(loader.Start(command.front(), {command.begin() + 1, command.end()}, m_dir.path().toStdString(),
                                 ChildProcess::Grouping::OwnGroup, lock.Descriptor()));
        ASSERT_TRUE(lock.NoteHoldersGroup(loader.Pid()));
    }
    // Without a request under way the shell could still be killed at once, and the test would not
    // show a holder that cannot end.
    ASSERT_TRUE(Within([&] { return share->HasTakenARequest(); }, 60000ms)) << "the loader waits for the share";
    InheritedLock waiting(P("loader.lock"));
    ASSERT_EQ(waiting.Take(), InheritedLock::Outcome::Held);

    waiting.KillHolders();
    EXPECT_FALSE(loader.HasEnded()) << "left";
    EXPECT_EQ(waiting.Take(), InheritedLock::Outcome::Held);

    // Ending the share releases the stuck call, and the kill already sent can then take effect.
    share.reset();
    EXPECT_TRUE(Within([&] { return loader.HasEnded(); }, 60000ms)) << "the kill ends it once the share lets go";
    EXPECT_EQ(waiting.Take(), InheritedLock::Outcome::Taken);
}

TEST_F(InheritedLockTest, OnlyARegularFileOfItsOwnNameIsALock)
{
    // The link's target does not exist. Opening through the link with creation would make
    // "elsewhere" appear, which the last check looks for.
    ASSERT_EQ(symlink(P("elsewhere").c_str(), P("link.lock").c_str()), 0);
    ASSERT_EQ(mkdir(P("folder.lock").c_str(), 0700), 0);
    for (const char* name : {"link.lock", "folder.lock", "missing/loader.lock"})
        EXPECT_EQ(InheritedLock(P(name)).Take(), InheritedLock::Outcome::Unavailable) << name;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(P("elsewhere")))) << "no link is followed";
}

namespace {
// A process group that is no loader's: a shell that leaves a sibling running, then opens the lock
// file (and locks it when told) and becomes a process that keeps it open.
struct ForeignGroupCase {
    const char* label;
    const char* take;       // what the shell does with the file, open on its descriptor 4
    bool withLoader;        // a loader left a holder of the lock as well
    bool foreignHolds;      // the shell holds the lock itself
};

// googletest finds this by the argument's namespace and prints the label instead of the bytes of
// the struct.
void PrintTo(const ForeignGroupCase& c, std::ostream* out)
{
    *out << c.label;
}

// The parameter interface is added on its own because the base fixture is already a testing::Test.
class ForeignGroupTest : public InheritedLockTest, public ::testing::WithParamInterface<ForeignGroupCase> {
protected:
    // Starts the group; its shell's process id once it has the file open (and locked).
    pid_t StartForeignGroup(ChildProcess& group)
    {
        // Append mode creates the file when no loader has, and leaves an existing one as it is.
        // The script's "exec 4<" needs it to exist.
        std::ofstream(P("loader.lock"), std::ios::app).close();
        // The order matters: the sibling starts before the file is opened, so it never has it, and
        // foreign.txt is written after the optional flock, so its content says that all is ready.
        // The last exec keeps the process id, so the written id is that of the long sleep.
        std::ofstream(P("Foreign.sh")) << "sleep 60 &\necho $! > sibling.txt\nexec 4<loader.lock\n"
                                       << GetParam().take << "echo $$ > foreign.txt\nexec sleep 60\n";
        const std::vector<std::string> command = ProgramCommand(P("Foreign.sh"), {});
        EXPECT_TRUE(group.Start(command.front(), {command.begin() + 1, command.end()}, m_dir.path().toStdString(),
                                ChildProcess::Grouping::OwnGroup));
        EXPECT_TRUE(Within([&] { return !ReadWhole(P("foreign.txt")).empty(); }, 60000ms));
        const std::string foreign = ReadWhole(P("foreign.txt"));
        return foreign.empty() ? 0 : std::stoi(foreign);
    }
};
}

TEST_P(ForeignGroupTest, KillHoldersEndsOnlyHoldersAndOnlyALoadersGroupWhole)
{
    const ForeignGroupCase& c = GetParam();
    const pid_t holder = c.withLoader ? StartedLoaderThatLeavesAHolder() : 0;
    ChildProcess group;
    const pid_t foreign = StartForeignGroup(group);
    ASSERT_GT(foreign, 0);
    const pid_t sibling = std::stoi(ReadWhole(P("sibling.txt")));
    InheritedLock waiting(P("loader.lock"));
    // Held in both cases, by the loader's leftover process or by the foreign shell's flock.
    ASSERT_EQ(waiting.Take(), InheritedLock::Outcome::Held);

    waiting.KillHolders();
    EXPECT_EQ(waiting.Take(), InheritedLock::Outcome::Taken);
    if (c.withLoader) {
        EXPECT_TRUE(IsGone(holder));
        EXPECT_TRUE(Within([&] { return IsGone(std::stoi(ReadWhole(P("other.txt")))); }, 60000ms))
            << "a loader's group goes whole";
    }
    EXPECT_EQ(IsGone(foreign), c.foreignHolds) << "the file open is not the lock held";
    EXPECT_FALSE(IsGone(sibling)) << "it never touched the file, and its group is no loader's";
    // The sibling, and the foreign process when it held no lock, are still running and would
    // outlive the test.
    group.KillGroup();
}

INSTANTIATE_TEST_SUITE_P(
    Groups, ForeignGroupTest,
    ::testing::Values(ForeignGroupCase{"FileOpenBesideALoadersHolder", "", true, false},
                      ForeignGroupCase{"LockTakenByAProgramOfItsOwn", "flock -x 4\n", false, true}),
    [](const ::testing::TestParamInfo<ForeignGroupCase>& info) { return std::string(info.param.label); });
