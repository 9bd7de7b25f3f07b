// The real Scanner where SANE's scanner list is slow: net.conf names a host whose packets are
// all dropped, so listing waits about two minutes for it. The remembered scanner (SANE's test
// scanner) is opened without that wait: a whole batch is stored within seconds of Scan, at the
// first start and again after a restart.
#include "DroppingHost.h"
#include "ScannerWindowFixture.h"

#include <QElapsedTimer>

namespace {
constexpr int kFeederPages = 10;
// Far below the list's two minutes and more, also on a busy machine.
constexpr int kBatchWithinMs = 60000;

class SlowScannerListProgramTest : public ScannerWindowFixture {
protected:
    void SetUp() override
    {
        ScannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        std::string whyNot;
        if (!m_host.Start(whyNot))
            GTEST_SKIP() << "no dropping host here: " << whyNot;
        m_folder.WriteFile("LastScanner.VKN", "MANUFACTURER=Noname\r\nPRODUCT=frontend-tester\r\n");
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("SANE_CONFIG_DIR"), QString::fromStdString(m_host.ClientConfigFolder()));
        Ready(env);
    }

    DroppingHost m_host;
};
}

TEST_F(SlowScannerListProgramTest, RememberedScannerScansAWholeBatchAtOnceAtEachStart)
{
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "first start" : "restart");
        StartAndOpenTheDialog({}, 60000);
        ASSERT_TRUE(m_display.PressKey(kDialogTitle, QStringLiteral("space")));
        QElapsedTimer sinceScan;
        sinceScan.start();
        ASSERT_TRUE(WaitFor([&] { return StoredPages() == kFeederPages * start; }, kBatchWithinMs))
            << "pages " << StoredPages() << " after " << sinceScan.elapsed() << " ms; a box "
            << (m_display.ShowsWindow(kBoxTitle) ? "shows" : "does not show");
        EXPECT_FALSE(m_display.ShowsWindow(kBoxTitle));

        // The batch ends five seconds after its last page; the dialog then closes on Escape.
        ASSERT_TRUE(WaitFor(
            [this] {
                m_display.PressKey(kDialogTitle, QStringLiteral("Escape"));
                return m_process.state() == QProcess::NotRunning;
            },
            60000))
            << "the program did not end; a box " << (m_display.ShowsWindow(kBoxTitle) ? "shows" : "does not show");
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0);
        EXPECT_EQ(StoredPages(), kFeederPages * start);
    }
}
