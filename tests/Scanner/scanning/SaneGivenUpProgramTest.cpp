// The real Scanner on a SANE that never returns from its end: SANE is given up at the batch's
// end and the process ends without unloading it, yet the host's lock file goes as at any normal
// end.
#include "TempProgramFolder.h"
#include "XvfbDisplay.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {
// As xdotool matches it: a regular expression.
const QString kDialogTitle = QStringLiteral("Corvane - Document Scanner \\(V11\\.5\\.300\\)");
// The batch is taken as complete once exactly this many pages are stored, so it has to equal the
// number of sheets the test scanner feeds.
constexpr int kFeederPages = 10;

// SetUp only prepares the folders and the environment; the test starts the program itself, because
// it passes its own arguments.
class SaneGivenUpProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_display.IsRunning())
            GTEST_SKIP() << "Xvfb did not start";
        ASSERT_TRUE(m_saneConfig.isValid());
        const QString config = m_saneConfig.path();
        ASSERT_TRUE(QFile::copy(QStringLiteral(SANE_FIXTURES "/test.conf"), config + QStringLiteral("/test.conf")));
        // dll.conf lists the backends SANE loads, here a single one. The stream is a temporary, so
        // the file is written and closed before the program can read it.
        std::ofstream((config + QStringLiteral("/dll.conf")).toStdString()) << "wrapped\n";
        m_folder.CopyExecutable(SCANNER_EXE);
        m_folder.CopyExecutable(TWAINDSM_LIBRARY);
        // Names the scanner beforehand, since the test never chooses one.
        m_folder.WriteFile("LastScanner.VKN", "MANUFACTURER=Noname\r\nPRODUCT=frontend-tester\r\n");
        QProcessEnvironment env = m_display.Environment();
        env.insert(QStringLiteral("SANE_CONFIG_DIR"), config);
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(WRAPPED_SANE_BACKEND_DIR));
        env.insert(QStringLiteral("WRAPPED_SANE_FAULT"), QStringLiteral("exit"));
        // Keeps the per-user configuration in the temporary folder, so that settings of the
        // account running the test play no part.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_folder.PathOf("config")));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(QString::fromStdString(m_folder.Path()));
    }

    void TearDown() override
    {
        // A failed ASSERT leaves the test with the program still running.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    int StoredPages() const
    {
        // Pages lie in supplier folders below Unprocessed, hence the search through
        // subdirectories. A folder that does not exist yet counts as no pages.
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
            // This is both the pause between two looks and what brings m_process.state() up to
            // date, as no event loop runs here. If the program ends meanwhile, done() has the last
            // word, since its end may be the very thing waited for.
            if (m_process.waitForFinished(100))
                return done();
        }
        return false;
    }

    XvfbDisplay m_display;
    QTemporaryDir m_saneConfig;
    TempProgramFolder m_folder;
    QProcess m_process;
};
}

TEST_F(SaneGivenUpProgramTest, TheLockFileGoesWhenTheProgramEndsAfterSaneWasGivenUp)
{
    const QString lock = QString::fromStdString(m_folder.PathOf("scan.lck"));
    // Accounts mode: the pseudo supplier is chosen at start and Scan is the next control.
    m_process.start(QString::fromStdString(m_folder.PathOf("Scanner")),
                    {QStringLiteral("-A"), QStringLiteral("-K:") + lock});
    ASSERT_TRUE(m_process.waitForStarted(5000));
    ASSERT_TRUE(WaitFor(
        [this] {
            // The Tab that gets through proves that the dialog is there and moves the focus on to
            // Scan, so no second one may follow; the space below then presses Scan.
            if (m_display.PressKey(kDialogTitle, QStringLiteral("Tab")))
                return true;
            m_display.PressKey(QStringLiteral("Scanner"), QStringLiteral("Return"));
            return false;
        },
        30000))
        << "the dialog did not show";
    // Without this the check at the end would also pass if the lock file had never been made.
    ASSERT_TRUE(QFile::exists(lock));
    ASSERT_TRUE(m_display.PressKey(kDialogTitle, QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([this] { return StoredPages() == kFeederPages; }, 60000)) << "pages " << StoredPages();

    // SANE's end is given up after the end-of-batch timer; the dialog then closes on Escape.
    ASSERT_TRUE(WaitFor(
        [this] {
            // The key's result is ignored: only the state of the process decides, and the window
            // may already be gone.
            m_display.PressKey(kDialogTitle, QStringLiteral("Escape"));
            return m_process.state() == QProcess::NotRunning;
        },
        90000))
        << "the program did not end";
    // The exit code means something only after a normal exit, so both are checked.
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(lock)) << "the host would take Scanner for running";
    EXPECT_EQ(StoredPages(), kFeederPages);
}
