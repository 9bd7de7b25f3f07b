/*
 * Runs InitInstance inside the test process and checks what start-up leaves behind: option
 * members, folder paths, the supplier list, message boxes, closed dialogs and the lock file.
 * Control goes from the command line to the configuration file, which -A makes unnecessary, then
 * to the lock file and the dialog for the role. The lock file lasts no longer than the
 * CScannerApp, so tests that check its removal end the app's scope first.
 */
#include "BoxRecorder.h"
#include "app/CScannerApp.h"
#include "RoleDialogCloser.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
const std::string kNoMonitor = "Secondary monitor not detected. Running on main monitor only";

// No Scanner.Vkn is put in the folder, so a start without -A ends at the configuration. m_closer
// ends the dialogs that would otherwise keep InitInstance from returning.
class StartUpTest : public ::testing::Test {
protected:
    // The Document Scanner needs a data source manager beside the program.
    void SetUp() override { m_folder.CopyExecutable(DSM_LIBRARY); }

    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    RoleDialogCloser m_closer;
};
}

TEST_F(StartUpTest, OptionsLeftOutKeepTheirDefaults)
{
    CScannerApp app;
    app.InitInstance("-A");
    EXPECT_EQ(app.m_nPort, 8010);
    EXPECT_EQ(app.m_nScanning, 300);
    EXPECT_FALSE(app.m_bSimplex);
    EXPECT_FALSE(app.m_bMaximise);
    EXPECT_EQ(app.GetUserFolderName(), "");
    EXPECT_EQ(app.GetLockFilePath(), "");
    EXPECT_FALSE(app.m_bHostMode);
    EXPECT_EQ(app.GetUnprocessedDir(), m_folder.Path() + "/Scanned Documents/Unprocessed");
}

TEST_F(StartUpTest, ValuedOptionsAndSwitchesReachTheirMembers)
{
    CScannerApp app;
    app.InitInstance("-A -P:9000 -S:2 -D:301 -N:Anna -M -B");
    EXPECT_EQ(app.m_nPort, 9000);
    EXPECT_TRUE(app.m_bSimplex);
    EXPECT_EQ(app.m_nScanning, 301);
    EXPECT_TRUE(app.m_bMaximise);
    EXPECT_TRUE(app.m_bHostMode);
    // The name from -N adds a folder level; without it, Unprocessed sits directly under Scanned
    // Documents.
    EXPECT_EQ(app.GetProcessedDir(), m_folder.Path() + "/Scanned Documents/Anna/Processed");
    EXPECT_EQ(app.GetUserScanDir(), m_folder.Path() + "/Scanned Documents/Anna");
}

TEST_F(StartUpTest, AccountsModeNeedsNoConfigurationAndHoldsThePseudoSupplier)
{
    CScannerApp app;
    app.InitInstance("-A -S:1");
    ASSERT_EQ(app.m_suppliers.size(), 1u);
    const auto& [key, supplier] = *app.m_suppliers.begin();
    EXPECT_EQ(key, "AAA-000000001");
    EXPECT_EQ(supplier.NAID, -1);
    EXPECT_EQ(supplier.NAUserRef + " " + supplier.NABusName, "ZAC Zelvo Accounts");
    // -S:1 shows in the supplier as simplex, and 300 equals the default of m_nScanning.
    EXPECT_TRUE(supplier.NASimplexScanning);
    EXPECT_EQ(supplier.NAScanning, 300);
    EXPECT_NE(m_boxes.Texts().front(), "Failed to read Scanner.VKN");
}

TEST_F(StartUpTest, AMissingScannerVknEndsBeforeTheLockFile)
{
    const std::string lock = m_folder.PathOf("scan.lck");
    {
        CScannerApp app;
        EXPECT_FALSE(app.InitInstance("-K:" + lock));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, "Failed to read Scanner.VKN");
        EXPECT_EQ(m_boxes.Boxes()[0].icon, BoxIcon::Stop);
        EXPECT_FALSE(m_folder.Exists("scan.lck"));
    }
    // Checked again after the destructor, which must not create the file either.
    EXPECT_FALSE(m_folder.Exists("scan.lck"));
}

TEST_F(StartUpTest, RolesFollowTheSwitches)
{
    // -L wins over -B, but host mode stays on. The "-A" inside X-Ample counts as the switch: with
    // no Scanner.Vkn here, the scanner dialog could not open otherwise.
    struct Case {
        const char* args;
        bool hostMode;
        const char* dialog;
    } cases[] = {
        {"-A", false, "CScannerDlg"},
        {"-A -B -P:0", true, "CBrowserDlg"},
        {"-A -L -B -P:0", true, "CLinkerDlg"},
        {"-N:X-Ample", false, "CScannerDlg"},  // "-A" inside a value
    };
    for (const Case& c : cases) {
        BoxRecorder boxes;
        // m_closer serves all rows, so only the names added after this count belong to the current
        // one.
        const size_t closedBefore = m_closer.Closed().size();
        CScannerApp app;
        app.InitInstance(c.args);
        const std::vector<std::string> closed(m_closer.Closed().begin() + closedBefore, m_closer.Closed().end());
        EXPECT_EQ(app.m_bHostMode, c.hostMode) << c.args;
        EXPECT_EQ(closed, std::vector<std::string> {c.dialog}) << c.args;
        const bool scannerRole = !c.hostMode;
        // The monitor message must be the first box in the scanner role and must not be in the
        // other two.
        EXPECT_EQ(!boxes.Texts().empty() && boxes.Texts().front() == kNoMonitor, scannerRole) << c.args;
    }
}

TEST_F(StartUpTest, TheLockFileIsEmptyOnDiskWhileHeldAndGoneAfterwards)
{
    // Old content shows that start-up empties an existing file rather than refusing it.
    m_folder.WriteFile("scan.lck", "left over from a crash");
    const std::string lock = m_folder.PathOf("scan.lck");
    {
        CScannerApp app;
        app.InitInstance("-A -L -P:0 -K:" + lock);
        EXPECT_TRUE(app.m_bLockWritten);
        struct stat st {};
        ASSERT_EQ(stat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
    }
    EXPECT_FALSE(m_folder.Exists("scan.lck"));
}

TEST_F(StartUpTest, ALockFileInAMissingFolderIsSkippedQuietly)
{
    CScannerApp app;
    app.InitInstance("-A -L -P:0 -K:" + m_folder.PathOf("no/such/folder.lck"));
    // A lock file that cannot be created does not stop start-up: the linker dialog still opens.
    EXPECT_FALSE(app.m_bLockWritten);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(m_closer.Closed(), std::vector<std::string> {"CLinkerDlg"});
}

TEST_F(StartUpTest, HostileCommandLinesNeverCrash)
{
    const std::string hostile[] = {
        "",
        "-",
        "--------",
        "- - - -",
        "-P:",
        "-P:-",
        "-P:99999999999999999999999999999999",
        "-P:-99999999999",
        "-K:",
        "-K",
        "-N:",
        "-N:\xff\xfe\x80\x81",
        "-A -L -P:0 -N:../../../etc -K:/",
        "-A -D:\x01\x02\x03 -S:\t",
        ":::::",
        "-P::::::9",
        std::string(100000, '-') + "P:1",
        std::string("-A -N:") + std::string(5000, 'x'),
    };
    // InitInstance returns false both when the configuration fails and when a dialog has been
    // closed, so a row only shows that its input was survived, whichever way start-up went.
    for (const std::string& args : hostile) {
        BoxRecorder boxes;
        CScannerApp app;
        EXPECT_FALSE(app.InitInstance(args));
    }
}
