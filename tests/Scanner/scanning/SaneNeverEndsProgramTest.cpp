// The real Scanner on a SANE that never returns from its end: that costs only the manager's
// worker at the batch's end; the program ends on Escape and the host's lock file goes as at any
// normal end.
#include "ScannerWindowFixture.h"

#include <QFile>

namespace {
constexpr int kFeederPages = 10;

class SaneNeverEndsProgramTest : public ScannerWindowFixture {
protected:
    void SetUp() override
    {
        ScannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        ReadyOnWrappedScanner(QStringLiteral("exit"));
    }
};
}

TEST_F(SaneNeverEndsProgramTest, TheLockFileGoesWhenTheProgramEndsAfterSaneNeverEnded)
{
    const QString lock = QString::fromStdString(m_folder.PathOf("scan.lck"));
    StartAndOpenTheDialog({QStringLiteral("-K:") + lock}, 60000);
    ASSERT_TRUE(QFile::exists(lock));
    ASSERT_TRUE(m_display.PressKey(kDialogTitle, QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([this] { return StoredPages() == kFeederPages; }, 60000)) << "pages " << StoredPages();

    // The worker is ended after the end-of-batch timer and the bound; the dialog then closes on Escape.
    ASSERT_TRUE(WaitFor(
        [this] {
            m_display.PressKey(kDialogTitle, QStringLiteral("Escape"));
            return m_process.state() == QProcess::NotRunning;
        },
        90000))
        << "the program did not end";
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(lock)) << "the host would take Scanner for running";
    EXPECT_EQ(StoredPages(), kFeederPages);
}
