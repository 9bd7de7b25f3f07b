// The demonstration sync of the run command, kept honest: its folder made by the same script, its
// scenario played by the reference listener, the whole sync run by the dialog. The program folder
// may have any name: one the code page can write and one it cannot.
#include "PackageSyncFixture.h"

#include "app/CMobile_VantryApp.h"

#include "ProcessEnd.h"

#include <QProcess>

namespace {
struct FolderCase {
    const char* label;
    const char* name;  // UTF-8
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.label;
}

class DemoSyncTest : public PackageSyncFixture, public ::testing::WithParamInterface<FolderCase> {
protected:
    // A file next to the program that cannot be read ends the program; here that fails the test.
    DemoSyncTest() : PackageSyncFixture(QString::fromUtf8(GetParam().name))
    {
        SetProcessEndHandler([] { ADD_FAILURE() << "the program ended"; });
    }
    ~DemoSyncTest() override { SetProcessEndHandler({}); }
};
}

TEST_P(DemoSyncTest, TheRunCommandsSyncReceivesRunsTheLoaderAndUploadsTheMilkFile)
{
    RequireIsolatedNetwork();
    ASSERT_NE(m_folder.Path().find(GetParam().name), std::string::npos) << m_folder.Path();
    QProcess demoFolder;
    demoFolder.start(QStringLiteral(SOURCE_DIR "/scripts/demo-vantry-folder"), {QString::fromStdString(m_folder.Path())});
    ASSERT_TRUE(demoFolder.waitForFinished(30000) && demoFolder.exitCode() == 0)
        << demoFolder.readAllStandardError().toStdString();
    theApp.m_strAddress = QStringLiteral("127.0.0.1");

    std::string error;
    ASSERT_TRUE(m_listener.Start(m_folder.ReadFile("listener/demo-scenario.txt"), m_folder.PathOf("listener"), error,
                                 {QStringLiteral("--bind"), QStringLiteral("127.0.0.1")}))
        << error;
    // The shipped state intervals make this sync take seconds even alone.
    EXPECT_EQ(RunSync(120000), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_NE(m_folder.ReadFile("loaded.log").find("loaded 4000 herd lines and 41 feed lines"), std::string::npos);
    EXPECT_TRUE(m_folder.Exists("listener/upload.zip"));
    EXPECT_FALSE(m_folder.Exists("Milk.dat"));
    EXPECT_NE(m_folder.ReadFile("Vantry.Vkn").find("\r\nMilk.dat\r\n1234\r\n"), std::string::npos)
        << "the listener's parameters are saved with this parlour's id";
}

INSTANTIATE_TEST_SUITE_P(ProgramFolders, DemoSyncTest,
                         ::testing::Values(FolderCase{"Ascii", "farm"}, FolderCase{"CodePage", "Ferm\xC3\xA9"},
                                           FolderCase{"BeyondTheCodePage", "\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0"}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.label); });
