// The real Scanner scanning from a network scanner whose daemon is killed in the middle of a
// batch: the libraries then write to a dead socket, which must not end the program, and the
// user is told that the scanner failed.
#include "NetworkScanner.h"
#include "ProcessSignals.h"
#include "ScannerWindowFixture.h"

#include <signal.h>

namespace {
class NetworkScannerProgramTest : public ScannerWindowFixture {
protected:
    void SetUp() override
    {
        ScannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        std::string whyNot;
        if (!m_scanner.Start(whyNot))
            GTEST_SKIP() << "no network scanner here: " << whyNot;
        m_folder.WriteFile("LastScanner.VKN", std::string("MANUFACTURER=") + NetworkScanner::kManufacturer +
                                                  "\r\nPRODUCT=" + NetworkScanner::kProduct + "\r\n");
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("SANE_CONFIG_DIR"), QString::fromStdString(m_scanner.ClientConfigFolder()));
        Ready(env);
    }

    NetworkScanner m_scanner;
};
}

TEST_F(NetworkScannerProgramTest, DaemonKilledMidBatchLeavesTheProgramRunningWithItsPages)
{
    StartAndOpenTheDialog({}, 60000);
    EXPECT_TRUE(ProcessIgnoresSignal(pid_t(m_process.processId()), SIGPIPE));
    ASSERT_TRUE(m_display.PressKey(kDialogTitle, QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([this] { return StoredPages() >= 2; }, 60000))
        << "pages " << StoredPages() << " running " << (m_process.state() == QProcess::Running);
    m_scanner.Kill();

    // The batch ends at once with a message over the dialog (its text is checked in
    // NetworkScannerDlgTest; the screen is kept for a look).
    ASSERT_TRUE(WaitFor([this] { return m_display.ShowsWindow(kBoxTitle); }, 60000)) << "no message appeared";
    m_display.Screenshot(QStringLiteral(ARTIFACT_DIR "/network-scanner-lost.png"));
    const int kept = StoredPages();
    EXPECT_GE(kept, 2);
    ASSERT_TRUE(m_display.PressKey(kBoxTitle, QStringLiteral("Return")));

    // Past the end-of-batch timer, whose closing of the source writes to the dead daemon too.
    EXPECT_FALSE(m_process.waitForFinished(8000))
        << "the program ended: exit status " << m_process.exitStatus() << " code " << m_process.exitCode();
    ASSERT_EQ(m_process.state(), QProcess::Running);
    const int stored = StoredPages();
    EXPECT_EQ(stored, kept);

    // Enabled again, the dialog closes on Escape and the program ends normally.
    ASSERT_TRUE(m_display.PressKey(kDialogTitle, QStringLiteral("Escape")));
    ASSERT_TRUE(m_process.waitForFinished(60000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_EQ(StoredPages(), stored);
}
