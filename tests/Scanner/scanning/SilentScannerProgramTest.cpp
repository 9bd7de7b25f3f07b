// The real Scanner on a scanner that falls silent right after Scan (its start never returns, as
// a network scanner whose link drops): the batch is given up after the manager's silence before
// the first page, set short here, a box says so (its text is checked in ScannerDlgSaneTest), and
// the window is usable again: Escape ends the program and the host's lock file goes.
#include "ScannerWindowFixture.h"

#include <QElapsedTimer>
#include <QFile>

#include <string>

namespace {
constexpr int kFirstPageSilenceMs = 5000;

class SilentScannerProgramTest : public ScannerWindowFixture {
protected:
    void SetUp() override
    {
        ScannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        m_folder.MakeFolder("config/twaindsm");
        m_folder.WriteFile("config/twaindsm/twaindsm.conf",
                           "[General]\nFirstPageSilenceSeconds=" + std::to_string(kFirstPageSilenceMs / 1000) + "\n");
        ReadyOnWrappedScanner(QStringLiteral("start-hang"));
    }
};
}

TEST_F(SilentScannerProgramTest, ScannerSilentBeforeTheFirstPageIsGivenUpAndEscapeEndsTheProgram)
{
    const QString lock = QString::fromStdString(m_folder.PathOf("scan.lck"));
    StartAndOpenTheDialog({QStringLiteral("-K:") + lock}, 60000);
    ASSERT_TRUE(QFile::exists(lock));
    ASSERT_TRUE(m_display.PressKey(kDialogTitle, QStringLiteral("space")));
    QElapsedTimer sinceScan;
    sinceScan.start();

    ASSERT_TRUE(WaitFor([this] { return m_display.ShowsWindow(kBoxTitle); }, kFirstPageSilenceMs + 60000))
        << "no message appeared; running " << (m_process.state() == QProcess::Running);
    EXPECT_GE(sinceScan.elapsed(), kFirstPageSilenceMs - 1000) << "given up before the scanner was silent that long";
    m_display.Screenshot(QStringLiteral(ARTIFACT_DIR "/scanner-silent-before-the-first-page.png"));
    EXPECT_EQ(StoredPages(), 0);
    ASSERT_TRUE(m_display.PressKey(kBoxTitle, QStringLiteral("Return")));

    // Enabled again, the dialog closes on Escape and the program ends normally.
    ASSERT_TRUE(WaitFor(
        [this] {
            m_display.PressKey(kDialogTitle, QStringLiteral("Escape"));
            return m_process.state() == QProcess::NotRunning;
        },
        60000))
        << "the program did not end";
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(lock)) << "the host would take Scanner for running";
}
