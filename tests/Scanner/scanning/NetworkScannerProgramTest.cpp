// The real Scanner scanning from a network scanner whose daemon is killed in the middle of a
// batch: the libraries then write to a dead socket, which must not end the program, and the
// user is told that the scanner failed.
#include "NetworkScanner.h"
#include "ProcessSignals.h"
#include "TempProgramFolder.h"
#include "XvfbDisplay.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

#include <functional>

namespace {
// As xdotool matches it: a regular expression.
const QString kDialogTitle = QStringLiteral("Corvane - Document Scanner \\(V11\\.5\\.300\\)");
// A message box is titled with the program's name.
const QString kBoxTitle = QStringLiteral("Scanner");

class NetworkScannerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_display.IsRunning())
            GTEST_SKIP() << "Xvfb did not start";
        std::string whyNot;
        if (!m_scanner.Start(whyNot))
            GTEST_SKIP() << "no network scanner here: " << whyNot;
        m_folder.CopyExecutable(SCANNER_EXE);
        m_folder.CopyExecutable(TWAINDSM_LIBRARY);
        m_folder.WriteFile("LastScanner.VKN", std::string("MANUFACTURER=") + NetworkScanner::kManufacturer +
                                                  "\r\nPRODUCT=" + NetworkScanner::kProduct + "\r\n");
        QProcessEnvironment env = m_display.Environment();
        env.insert(QStringLiteral("SANE_CONFIG_DIR"), QString::fromStdString(m_scanner.ClientConfigFolder()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_folder.PathOf("config")));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(QString::fromStdString(m_folder.Path()));
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The stored pages of every supplier.
    int StoredPages() const
    {
        int count = 0;
        QDirIterator pages(QString::fromStdString(m_folder.PathOf("Scanned Documents/Unprocessed")),
                           {QStringLiteral("*.tif")}, QDir::Files, QDirIterator::Subdirectories);
        while (pages.hasNext()) {
            pages.next();
            ++count;
        }
        return count;
    }

    bool WaitFor(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (done())
                return true;
            if (m_process.waitForFinished(100))
                return done();
        }
        return false;
    }

    XvfbDisplay m_display;
    NetworkScanner m_scanner;
    TempProgramFolder m_folder;
    QProcess m_process;
};
}

TEST_F(NetworkScannerProgramTest, DaemonKilledMidBatchLeavesTheProgramRunningWithItsPages)
{
    // Accounts mode: the pseudo supplier is chosen at start and Scan is the next control.
    m_process.start(QString::fromStdString(m_folder.PathOf("Scanner")), {QStringLiteral("-A")});
    ASSERT_TRUE(m_process.waitForStarted(5000));
    ASSERT_TRUE(WaitFor(
        [this] {
            if (m_display.PressKey(kDialogTitle, QStringLiteral("Tab")))
                return true;
            m_display.PressKey(QStringLiteral("Scanner"), QStringLiteral("Return"));
            return false;
        },
        20000))
        << "the dialog did not show";
    EXPECT_TRUE(ProcessIgnoresSignal(pid_t(m_process.processId()), SIGPIPE));
    ASSERT_TRUE(m_display.PressKey(kDialogTitle, QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([this] { return StoredPages() >= 2; }, 60000))
        << "pages " << StoredPages() << " running " << (m_process.state() == QProcess::Running);
    m_scanner.Kill();

    // The batch ends at once with a message over the dialog (its text is checked in
    // NetworkScannerDlgTest; the screen is kept for a look).
    ASSERT_TRUE(WaitFor([this] { return m_display.ShowsWindow(kBoxTitle); }, 20000)) << "no message appeared";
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
    ASSERT_TRUE(m_process.waitForFinished(10000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_EQ(StoredPages(), stored);
}
