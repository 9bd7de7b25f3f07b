/*
 * Checks the log writer and the folder deletion against real files in a temporary program folder.
 * The log tests pin the clock so that whole lines, stamp included, can be compared byte by byte,
 * then make writing fail through a lock, a folder in the file's place or a missing folder. The
 * deletion tests build small trees, some with symbolic links, and check what is left.
 */
#include "ExeDir.h"
#include "store/FolderContents.h"
#include "LocalTime.h"
#include "app/Log.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// 5 March 2024, 09:07:03 local time.
std::time_t FixedTime()
{
    return MakeLocalTime(2024, 3, 5, 9, 7, 3);
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogClock(FixedTime); }
    // The clock is shared by the whole process, so an empty function takes the fixed one away
    // before the next test.
    void TearDown() override { SetLogClock({}); }
    TempProgramFolder m_folder;
};
}

TEST_F(LogTest, CreatesTheFileAndAppendsExactLines)
{
    ASSERT_FALSE(m_folder.Exists("Scanner.Log"));
    WriteLog("Execute");
    // The byte E9 must reach the file as it is, with no conversion to UTF-8.
    WriteLog("Caf\xe9 GetCount = 7");
    EXPECT_EQ(m_folder.ReadFile("Scanner.Log"),
              "05/03/2024 - 09:07:03 - Execute\r\n05/03/2024 - 09:07:03 - Caf\xe9 GetCount = 7\r\n");
}

TEST_F(LogTest, ALineIsLostWhileAnotherWriterHoldsTheFile)
{
    WriteLog("first");
    const int fd = open(m_folder.PathOf("Scanner.Log").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so this one conflicts with the descriptor
    // WriteLog opens even within one process. Closing fd releases it, and the third line goes
    // through.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    WriteLog("lost");
    close(fd);
    WriteLog("third");
    EXPECT_EQ(m_folder.ReadFile("Scanner.Log"),
              "05/03/2024 - 09:07:03 - first\r\n05/03/2024 - 09:07:03 - third\r\n");
}

TEST_F(LogTest, ALogThatCannotBeOpenedLosesTheLineSilently)
{
    m_folder.MakeFolder("Scanner.Log");  // cannot be opened for writing, even by root
    WriteLog("nowhere");
    EXPECT_TRUE(m_folder.Exists("Scanner.Log"));
    // WriteLog must not create the folder it is pointed at.
    SetExeDirOverride(m_folder.PathOf("missing folder"));
    WriteLog("nowhere either");
    EXPECT_FALSE(m_folder.Exists("missing folder"));
}

TEST(FormatLogLine, PadsEveryFieldButTheYear)
{
    // Day comes before month, and minute 0 is written as 00.
    EXPECT_EQ(FormatLogLine(MakeTm(2026, 12, 17, 23, 0, 59), "m"), "17/12/2026 - 23:00:59 - m\r\n");
}

TEST(DeleteFolderContents, EmptiesTheTreeAndKeepsTheFolder)
{
    TempProgramFolder folder;
    folder.MakeFolder("Email/sub");
    folder.MakeFolder("outside");
    folder.WriteFile("Email/a.tif", "a");
    folder.WriteFile("Email/b.tif", "b");
    folder.WriteFile("Email/sub/c.tif", "c");
    folder.WriteFile("outside/keep.tif", "k");
    ASSERT_EQ(symlink(folder.PathOf("outside").c_str(), folder.PathOf("Email/link").c_str()), 0);

    DeleteFolderContents(folder.PathOf("Email"));

    EXPECT_TRUE(folder.Exists("Email"));
    EXPECT_FALSE(folder.Exists("Email/a.tif"));
    EXPECT_FALSE(folder.Exists("Email/sub"));
    EXPECT_FALSE(folder.Exists("Email/link"));
    EXPECT_TRUE(folder.Exists("outside/keep.tif"));  // a link is removed, never followed
}

// An Email folder that is a link to another folder: the link goes, what it points at stays.
TEST(DeleteFolderContents, AFolderThatIsALinkIsNeverEmptiedThroughIt)
{
    TempProgramFolder folder;
    folder.MakeFolder("elsewhere");
    folder.WriteFile("elsewhere/keep.tif", "k");
    ASSERT_EQ(symlink(folder.PathOf("elsewhere").c_str(), folder.PathOf("Email").c_str()), 0);

    // Here the link is the path passed in, not an entry inside the folder as in the test above.
    DeleteFolderContents(folder.PathOf("Email"));
    EXPECT_TRUE(folder.Exists("elsewhere/keep.tif"));

    DeleteFolder(folder.PathOf("Email"));
    EXPECT_FALSE(folder.Exists("Email"));
    EXPECT_TRUE(folder.Exists("elsewhere/keep.tif"));
}

TEST(DeleteFolderContents, DeleteFolderTakesTheWholeTree)
{
    TempProgramFolder folder;
    folder.MakeFolder("Email/sub");
    folder.WriteFile("Email/sub/c.tif", "c");
    DeleteFolder(folder.PathOf("Email"));
    EXPECT_FALSE(folder.Exists("Email"));
}

TEST(DeleteFolderContents, MissingOrEmptyPathsDoNothing)
{
    TempProgramFolder folder;
    folder.WriteFile("x.tif", "x");
    DeleteFolderContents(folder.PathOf("missing"));
    // An empty path must not be resolved to the program folder, where x.tif would be lost.
    DeleteFolderContents("");
    EXPECT_TRUE(folder.Exists("x.tif"));
}
