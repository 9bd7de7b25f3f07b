#include "ChildProcess.h"
#include "InheritedLock.h"
#include "ProcessLook.h"
#include "ProgramCommand.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {
using namespace std::chrono_literals;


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
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }

    // Starts the loader with the lock, lets our own hold go and waits for its shell to end; the
    // process that keeps the lock, which is no child of ours.
    pid_t StartedLoaderThatLeavesAHolder()
    {
        std::ofstream(P("Load.bat")) << kLoaderLeavingChildren;
        InheritedLock lock(P("loader.lock"));
        EXPECT_EQ(lock.Take(), InheritedLock::Outcome::Taken);
        ChildProcess loader;
        const std::vector<std::string> command = ProgramCommand(P("Load.bat"), {});
        EXPECT_TRUE(loader.Start(command.front(), {command.begin() + 1, command.end()}, m_dir.path().toStdString(),
                                 ChildProcess::Grouping::OwnGroup, lock.Descriptor()));
        EXPECT_TRUE(Within([&] { return loader.HasEnded(); }, 5000ms));
        const std::string holder = ReadWhole(P("holder.txt"));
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
    std::ofstream(P("go")) << "";
    InheritedLock next(P("loader.lock"));
    EXPECT_TRUE(Within([&] { return next.Take() == InheritedLock::Outcome::Taken; }, 5000ms));
    EXPECT_TRUE(IsGone(holder));
    EXPECT_EQ(InheritedLock(P("loader.lock")).Take(), InheritedLock::Outcome::Held) << "while the next one holds it";
    kill(std::stoi(ReadWhole(P("other.txt"))), SIGKILL);
}

TEST_F(InheritedLockTest, KillHoldersEndsHoldersThatAreNoChildrenOfOursWithTheirGroup)
{
    const pid_t holder = StartedLoaderThatLeavesAHolder();
    ASSERT_GT(holder, 0);
    const pid_t other = std::stoi(ReadWhole(P("other.txt")));
    InheritedLock waiting(P("loader.lock"));
    ASSERT_EQ(waiting.Take(), InheritedLock::Outcome::Held);

    waiting.KillHolders();
    EXPECT_TRUE(IsGone(holder)) << "waited for";
    EXPECT_EQ(waiting.Take(), InheritedLock::Outcome::Taken);
    EXPECT_TRUE(Within([&] { return IsGone(other); }, 5000ms)) << "the rest of the loader's group goes too";
    EXPECT_FALSE(IsGone(getpid()));
}

TEST_F(InheritedLockTest, OnlyARegularFileOfItsOwnNameIsALock)
{
    ASSERT_EQ(symlink(P("elsewhere").c_str(), P("link.lock").c_str()), 0);
    ASSERT_EQ(mkdir(P("folder.lock").c_str(), 0700), 0);
    for (const char* name : {"link.lock", "folder.lock", "missing/loader.lock"})
        EXPECT_EQ(InheritedLock(P(name)).Take(), InheritedLock::Outcome::Unavailable) << name;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(P("elsewhere")))) << "no link is followed";
}
