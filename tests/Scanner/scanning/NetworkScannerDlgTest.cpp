// A network scanner whose daemon goes away in the middle of a batch: the batch ends at once, as
// a jam ends it, with the pages stored so far, and a message names SANE's reason and the pages
// kept, since sheets may still lie in the feeder; the program runs on and can scan again.
#include "NetworkScanner.h"
#include "ScannerDlgFixture.h"

#include "BrokenPipe.h"
#include "EventPump.h"
#include "store/DocumentStore.h"
#include "TestDeadline.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {
class NetworkScannerDlgTest : public ScannerDlgFixture {
protected:
    const char* ManagerLibrary() const override { return TWAINDSM_LIBRARY; }

    void SetUp() override
    {
        ScannerDlgFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string whyNot;
        if (!m_scanner.Start(whyNot))
            GTEST_SKIP() << "no network scanner here: " << whyNot;
        const std::string config = m_scanner.ClientConfigFolder();
        setenv("SANE_CONFIG_DIR", config.c_str(), 1);
        // As the program's start-up does.
        IgnoreBrokenPipes();
        m_app->SetManufacturer(NetworkScanner::kManufacturer);
        m_app->SetProduct(NetworkScanner::kProduct);
        AddSuppliers();
        OpenDialog();
    }

    NetworkScanner m_scanner;
};
}

TEST_F(NetworkScannerDlgTest, DaemonKilledMidBatchEndsTheBatchAtOnceAndScanningGoesOn)
{
    PressScan(7);
    ASSERT_FALSE(m_dlg->isEnabled()) << "the batch did not start; boxes " << m_boxes.Texts().size();
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_pageMap.size() >= 2; }, 60000))
        << "pages " << m_dlg->m_pageMap.size() << " enabled " << m_dlg->isEnabled();
    m_scanner.Kill();

    ASSERT_TRUE(PumpUntil([this] { return m_dlg->isEnabled(); }, 60000)) << "the dialog stays disabled";
    EXPECT_EQ(m_dlg->m_nLastNAID, 0) << "the device error must end the batch, not the end-of-batch timer";
    EXPECT_FALSE(m_dlg->IsLoaded()) << "the source is closed and the manager released";
    const size_t stored = m_dlg->m_pageMap.size();
    EXPECT_GE(stored, 2u);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), stored);
    EXPECT_EQ(size_t(m_dlg->m_lcPages->topLevelItemCount()), stored);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The scanner reported an error: Error during device I/O. " +
                                           std::to_string(stored) + " pages of this batch were kept.");
    EXPECT_EQ(m_boxes.Boxes()[0].icon, BoxIcon::Exclamation);

    // The batch's timer still ends it; its pages then stay as they are.
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nLastNAID == 7; }, 60000));
    EXPECT_EQ(m_dlg->m_pageMap.size(), stored);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), stored);

    // The scanner back: Scan works again.
    std::string whyNot;
    ASSERT_TRUE(m_scanner.Start(whyNot)) << whyNot;
    PressScan(9);
    ASSERT_FALSE(m_dlg->isEnabled()) << "the next batch did not start; boxes " << m_boxes.Texts().size();
    // The batch's timer ends it once the feeder has run empty: every sheet is kept.
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nLastNAID == 9; }, 120000))
        << "pages " << m_dlg->m_pageMap.size() << " enabled " << m_dlg->isEnabled();
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 9).size(), 10u);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), stored);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "a batch that ends normally says nothing";
}

// A daemon that stops answering once the feeder has run empty (stopped, as a machine that hangs):
// closing the scanner at the batch's end is given up within its bound, the pages stay, the user
// is told that the scanner does not respond, and the dialog is usable again.
TEST_F(NetworkScannerDlgTest, DaemonThatStopsAnsweringAfterTheLastPageIsGivenUpAtTheBatchEnd)
{
    using namespace std::chrono_literals;
    // The manager's bound on a call into SANE.
    constexpr auto kCallBound = 10s;
    // Without the bound the close waits as long as the daemon is stopped: the run fails instead.
    TestDeadline deadline(kCallBound * 3 + 240s, "DaemonThatStopsAnsweringAfterTheLastPageIsGivenUpAtTheBatchEnd");
    constexpr size_t kFeederPages = 10;
    PressScan(7);
    ASSERT_FALSE(m_dlg->isEnabled()) << "the batch did not start; boxes " << m_boxes.Texts().size();
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_pageMap.size() >= kFeederPages; }, 180000))
        << "pages " << m_dlg->m_pageMap.size() << " enabled " << m_dlg->isEnabled();
    // The empty feeder reaches the manager long before the end-of-batch timer.
    PumpFor(1000);
    m_scanner.Freeze();

    QElapsedTimer clock;
    clock.start();
    EndBatch();
    EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(kCallBound + 20s).count());
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_FALSE(m_dlg->IsLoaded()) << "the source is closed and the manager released";
    EXPECT_EQ(m_dlg->m_pageMap.size(), kFeederPages);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), kFeederPages);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string> {"The scanner does not respond. 10 pages of this batch were kept."});
}

// A daemon that answers nothing when Scan is pressed: opening the remembered scanner is given up
// within the bound and Scan says that the scanner does not respond; the right click looks for
// scanners behind a note the user may close, and the dialog stays usable. Once the daemon
// answers again, Scan stores a whole batch in the same process.
TEST_F(NetworkScannerDlgTest, DaemonThatAnswersNothingWhenScanIsPressedIsGivenUpWithinTheBound)
{
    using namespace std::chrono_literals;
    // Without the bound Scan waits as long as the daemon is stopped: the run fails instead.
    TestDeadline deadline(280s, "DaemonThatAnswersNothingWhenScanIsPressedIsGivenUpWithinTheBound");
    m_folder.MakeFolder("config/twaindsm");
    m_folder.WriteFile("config/twaindsm/twaindsm.conf",
                       "[General]\nDefaultSource=net:127.0.0.1:test:0\nDefaultSourceVendor=Noname\n"
                       "DefaultSourceModel=frontend-tester\nDefaultSourceType=virtual device\n");
    const std::string notResponding = "The scanner frontend-tester does not respond. Press Scan to try again once it "
                                      "answers, or right-click Scan to choose another scanner.";
    m_scanner.Freeze();
    QElapsedTimer clock;
    clock.start();
    PressScan(7);
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_TRUE(m_dlg->isEnabled()) << "a batch started";
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {notResponding});

    // The note the manager shows while it looks for scanners, closed by the user.
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* note = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!closed && note && note->windowTitle() == QStringLiteral("Scanners")) {
            closed = true;
            note->reject();
        }
    });
    watch.start(100);
    m_dlg->OnContextMenu(m_dlg->m_btnScan->mapToGlobal(m_dlg->m_btnScan->rect().center()));
    EXPECT_TRUE(closed) << "no note while the scanners were looked for";
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {notResponding});
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_TRUE(PagesIn(m_app->GetUnprocessedDir(), 7).empty());

    m_scanner.Thaw();
    PressScan(7);
    ASSERT_FALSE(m_dlg->isEnabled()) << "the batch did not start; boxes " << m_boxes.Texts().size();
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nLastNAID == 7; }, 180000))
        << "pages " << m_dlg->m_pageMap.size() << " enabled " << m_dlg->isEnabled();
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), 10u);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {notResponding});
}

// A daemon that stops answering a second after a batch's last page and answers again fifteen
// seconds later: the batch ends within the bound with its pages and says that the scanner does
// not respond; once the daemon answers, a Scan in the same process stores a whole batch.
TEST_F(NetworkScannerDlgTest, DaemonStoppedAtTheBatchEndAndResumedScansAWholeBatchAgain)
{
    using namespace std::chrono_literals;
    // The manager's bound on a request to SANE, and how long the daemon stays stopped.
    constexpr qint64 kCallBoundMs = 10000;
    constexpr qint64 kStoppedMs = 15000;
    constexpr size_t kFeederPages = 10;
    TestDeadline deadline(290s, "DaemonStoppedAtTheBatchEndAndResumedScansAWholeBatchAgain");
    PressScan(7);
    ASSERT_FALSE(m_dlg->isEnabled()) << "the batch did not start; boxes " << m_boxes.Texts().size();
    size_t seen = 0;
    QElapsedTimer sinceLastPage;
    sinceLastPage.start();
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (m_dlg->m_pageMap.size() != seen) {
                seen = m_dlg->m_pageMap.size();
                sinceLastPage.restart();
            }
            return seen >= kFeederPages;
        },
        180000))
        << "pages " << m_dlg->m_pageMap.size() << " enabled " << m_dlg->isEnabled();
    PumpFor(1000);
    m_scanner.Freeze();
    QElapsedTimer stopped;
    stopped.start();

    // The end-of-batch timer, then the bound on closing the scanner, and slack for a busy machine.
    const qint64 bound = CScannerDlg::kBatchQuietMs + kCallBoundMs + 15000;
    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Texts().empty() && m_dlg->isEnabled(); }, bound + 30000))
        << "no box and the dialog " << (m_dlg->isEnabled() ? "enabled" : "disabled");
    EXPECT_LT(sinceLastPage.elapsed(), bound) << "the batch ended later than its bound";
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string> {"The scanner does not respond. 10 pages of this batch were kept."});
    EXPECT_EQ(m_dlg->m_pageMap.size(), kFeederPages);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), kFeederPages);

    PumpUntil([&] { return stopped.elapsed() >= kStoppedMs; }, int(kStoppedMs));
    m_scanner.Thaw();
    PressScan(9);
    ASSERT_FALSE(m_dlg->isEnabled()) << "the next batch did not start; boxes " << m_boxes.Texts().size() << ": "
                                     << m_boxes.Texts().back();
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nLastNAID == 9; }, 180000))
        << "pages " << m_dlg->m_pageMap.size() << " enabled " << m_dlg->isEnabled();
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 9).size(), kFeederPages);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), kFeederPages);
    EXPECT_EQ(m_boxes.Texts().size(), 1u) << "a batch that ends normally says nothing";
}
