// The demonstration sync of the run command, kept honest: its folder made by the same script, its
// scenario played by the reference listener, the whole sync run by the dialog.
#include "PackageSyncFixture.h"

#include "app/CMobile_VantryApp.h"

#include <QProcess>

namespace {
class DemoSyncTest : public PackageSyncFixture {};
}

TEST_F(DemoSyncTest, TheRunCommandsSyncReceivesRunsTheLoaderAndUploadsTheMilkFile)
{
    RequireIsolatedNetwork();
    QProcess demoFolder;
    demoFolder.start(QStringLiteral(SOURCE_DIR "/scripts/demo-vantry-folder"), {QString::fromStdString(m_folder.Path())});
    ASSERT_TRUE(demoFolder.waitForFinished(30000) && demoFolder.exitCode() == 0)
        << demoFolder.readAllStandardError().toStdString();
    theApp.m_strAddress = QStringLiteral("127.0.0.1");

    std::string error;
    ASSERT_TRUE(m_listener.Start(m_folder.ReadFile("listener/demo-scenario.txt"), m_folder.PathOf("listener"), error,
                                 {QStringLiteral("--bind"), QStringLiteral("127.0.0.1")}))
        << error;
    EXPECT_EQ(RunSync(60000), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_NE(m_folder.ReadFile("loaded.log").find("loaded 4000 herd lines and 41 feed lines"), std::string::npos);
    EXPECT_TRUE(m_folder.Exists("listener/upload.zip"));
    EXPECT_FALSE(m_folder.Exists("Milk.dat"));
}
