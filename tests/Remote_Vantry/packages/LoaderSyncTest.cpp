#include "PackageSyncFixture.h"

#include "sync/CMobile_VantryDlg.h"

#include <QThread>

#include <fstream>

namespace {
class LoaderSyncTest : public PackageSyncFixture {};

const char* const kNoMoreData = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";

bool IsGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return !(stat >> pidText >> name >> state) || state == "Z";
}
}

TEST_F(LoaderSyncTest, DataThenBatchRunsTheBatchInTheProgramFolderThenTheMilkStep)
{
    RequireIsolatedNetwork();
    Package("data.zip", {{"Herd.dat", "herd"}});
    Script("load.zip", "Load.bat", "pwd > loader-cwd.txt\necho $$ > loader-pid.txt\n");
    const std::string text = Sync(Opening() + ServeAnswered("data.zip", "data.zip", "Data") +
                                  ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("loader-cwd.txt"), m_folder.Path() + "\n");
    EXPECT_FALSE(m_folder.ReadFile("loader-pid.txt").empty());
    EXPECT_FALSE(m_folder.Exists("Load.bat")) << "received entries go at the end";
    EXPECT_FALSE(m_folder.Exists("Herd.dat"));
}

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
    EXPECT_FALSE(m_folder.Exists("Milk.dat")) << "the milk file goes at every end";
}

TEST_F(LoaderSyncTest, TwoBatchFilesRunOneAfterTheOther)
{
    RequireIsolatedNetwork();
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
    m_timeouts["ExecuteRetries"] = "2";
    m_timeouts["WaitingForExecute"] = "50";
    Script("load.zip", "Load.bat", "echo $$ > shell.pid\nsleep 60 &\necho $! > child.pid\nwait\n");
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\nexpect-close\n");
    EXPECT_EQ(text, "Timed out waiting for 'Load.bat'to complete.");
    const pid_t shell = std::stoi(m_folder.ReadFile("shell.pid"));
    const pid_t child = std::stoi(m_folder.ReadFile("child.pid"));
    EXPECT_TRUE(IsGone(shell));
    bool childGone = false;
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
    EXPECT_FALSE(m_folder.Exists("loader-ran.txt"));
}
