#include "ScannerDlgFixture.h"

#include "ChildTempFolder.h"
#include "EventPump.h"
#include "FolderLook.h"
#include "PrivateMounts.h"
#include "store/DocumentStore.h"
#include "TestDeadline.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
constexpr int kFeederPages = 10;

// The dialog on our manager over SANE's test scanner, configured by a private copy of the
// project's test-backend folder: its picture is the test's choice.
class ScannerDlgSaneTest : public ScannerDlgFixture {
protected:
    const char* ManagerLibrary() const override { return TWAINDSM_LIBRARY; }

    // settings: further lines of test.conf (e.g. a read status to play); backend "wrapped": the
    // test scanner behind the fault named in WRAPPED_SANE_FAULT.
    void UseTestScanner(const std::string& picture, const std::string& settings = {},
                        const std::string& backend = "test")
    {
        ASSERT_TRUE(m_saneConfig.isValid());
        const std::string folder = m_saneConfig.path().toStdString();
        std::ifstream stock(std::string(SANE_FIXTURES) + "/test.conf");
        std::ostringstream conf;
        for (std::string line; std::getline(stock, line);)
            conf << (line.rfind("test-picture", 0) == 0 ? "test-picture \"" + picture + "\"" : line) << "\n";
        std::ofstream(folder + "/test.conf") << conf.str() << settings;
        if (backend == "test")
            QFile::copy(QStringLiteral(SANE_FIXTURES "/dll.conf"), m_saneConfig.path() + QStringLiteral("/dll.conf"));
        else
            std::ofstream(folder + "/dll.conf") << backend << "\n";
        setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
        setenv("LD_LIBRARY_PATH", WRAPPED_SANE_BACKEND_DIR, 1);
        m_app->SetManufacturer("Noname");
        m_app->SetProduct("frontend-tester");
        AddSuppliers();
        OpenDialog();
    }

    // Chooses the supplier, which enables Scan, and right-clicks Scan.
    void RightClickScan(int32_t id)
    {
        QComboBox* combo = m_dlg->m_cbSupplier;
        combo->setCurrentIndex(combo->findData(id));
        m_dlg->OnCbnSelchangeSupplier();
        m_dlg->OnContextMenu(m_dlg->m_btnScan->mapToGlobal(m_dlg->m_btnScan->rect().center()));
    }

    // Serves events until the batch has ended (the dialog is enabled again), or fails.
    bool WaitForBatchEnd(int timeoutMs)
    {
        return PumpUntil([this] { return m_dlg->isEnabled(); }, timeoutMs);
    }

    // The test backend's configuration: every worker reads it afresh.
    QTemporaryDir m_saneConfig;
};
}

// The batch ends five seconds after the last page, however long a page takes: a page still being
// read keeps the batch open. The slow feeder reads each page in more than five seconds.
TEST_F(ScannerDlgSaneTest, FeederBatchOfDocumentsEndsFiveSecondsAfterTheLastPage)
{
    const struct {
        const char* feeder;
        std::string settings;
        int32_t supplier;
        bool slowerThanTheQuiet;
    } cases[] = {
        {"stock", {}, 7, false},
        {"slow", "read-limit true\nread-limit-size 8192\nread-delay true\nread-delay-duration 50000\n", 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feeder);
        UseTestScanner("Color pattern", c.settings);
        if (HasFatalFailure())
            return;
        PressScan(c.supplier);
        ASSERT_FALSE(m_dlg->isEnabled()) << "the batch did not start";
        EXPECT_EQ(m_folder.ReadFile("LastScanner.VKN"), "MANUFACTURER=Noname\r\nPRODUCT=frontend-tester\r\n");

        size_t seen = 0;
        qint64 slowestPage = 0;
        QElapsedTimer sinceLastPage;
        sinceLastPage.start();
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (m_dlg->m_pageMap.size() != seen) {
                    seen = m_dlg->m_pageMap.size();
                    slowestPage = std::max(slowestPage, sinceLastPage.restart());
                }
                return m_dlg->isEnabled();
            },
            240000))
            << "pages " << m_dlg->m_pageMap.size();
        const qint64 quiet = sinceLastPage.elapsed();
        EXPECT_GE(quiet, CScannerDlg::kBatchQuietMs - 20);
        // Well below the thirty seconds of a silent scanner: the batch did not wait for silence.
        EXPECT_LT(quiet, CScannerDlg::kBatchQuietMs + 15000);
        if (c.slowerThanTheQuiet)
            EXPECT_GT(slowestPage, CScannerDlg::kBatchQuietMs) << "the feeder is not slow enough to tell";

        ASSERT_EQ(m_dlg->m_pageMap.size(), size_t(kFeederPages));
        std::vector<std::string> expected;
        for (int i = 1; i <= kFeederPages; ++i)
            expected.push_back(FileNameOf(PageFilePath("", Stamp(), i)));
        EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), c.supplier), expected);
        EXPECT_TRUE(PagesIn(m_app->GetBlanksDir(), c.supplier).empty());
        const CxImage& first = *m_dlg->m_pageMap.at(0);
        EXPECT_EQ(first.GetBpp(), 1u);
        EXPECT_NEAR(int(first.GetWidth()), 2480, 2) << "A4 at 300 dpi for NAScanning 301";
        EXPECT_NEAR(int(first.GetHeight()), 3508, 2);
        EXPECT_EQ(m_dlg->m_lcPages->topLevelItemCount(), kFeederPages);
        EXPECT_EQ(m_dlg->m_stPage0->text(), "Page 1 of 10");
        EXPECT_TRUE(m_dlg->m_btnLast->isEnabled());
        EXPECT_FALSE(m_dlg->IsLoaded()) << "the end of the batch unloads the manager";
        EXPECT_TRUE(m_boxes.Texts().empty());
    }
}

// A document store without room: the first page that cannot be written ends the batch with one
// box naming the reason, that page and the pages kept; only stored pages are counted and shown,
// each a whole file, and nothing else is left in the store.
TEST_F(ScannerDlgSaneTest, FullDiskEndsTheBatchOnceWithTheReason)
{
    UseTestScanner("Color pattern");
    if (HasFatalFailure())
        return;
    m_folder.MakeFolder("Scanned Documents");
    PrivateMounts mounts;
    // Room for four of the pattern's pages (about 100 KiB each).
    if (!mounts.Tmpfs(GetScannedDocumentsDir(), "450k"))
        GTEST_SKIP() << mounts.WhyNot();
    PressScan(7);
    ASSERT_FALSE(m_dlg->isEnabled()) << "the batch did not start; boxes " << m_boxes.Texts().size();
    ASSERT_TRUE(WaitForBatchEnd(60000)) << "the dialog stays disabled";
    // The batch's end runs on from the box: the supplier is its last.
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nLastNAID == 7; }, 60000));

    const std::vector<std::string> pages = PagesIn(m_app->GetUnprocessedDir(), 7);
    ASSERT_FALSE(pages.empty()) << "no page fitted";
    ASSERT_LT(pages.size(), size_t(kFeederPages)) << "every page fitted";
    const int stored = int(pages.size());
    const std::string kept = stored == 1 ? "1 page of this batch was kept."
                                         : std::to_string(stored) + " pages of this batch were kept.";
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {"Page " + std::to_string(stored + 1) +
                                                          " could not be saved: No space left on device. Scanning "
                                                          "was stopped. " + kept});
    EXPECT_EQ(m_boxes.Boxes()[0].icon, BoxIcon::Exclamation);
    EXPECT_EQ(m_dlg->m_batch.m_nDocCount, stored);
    EXPECT_EQ(m_dlg->m_pageMap.size(), size_t(stored));
    EXPECT_EQ(m_dlg->m_lcPages->topLevelItemCount(), stored);
    if (stored >= 3)
        EXPECT_EQ(m_dlg->m_stPage0->text(), QStringLiteral("Page 1 of %1").arg(stored));
    EXPECT_FALSE(m_dlg->IsLoaded());

    const std::string documents = FindSupplierFolder(m_app->GetUnprocessedDir(), 7);
    const QString below = QString::fromStdString(documents.substr(GetScannedDocumentsDir().size() + 1));
    const QString blanks = QString::fromStdString(FindSupplierFolder(m_app->GetBlanksDir(), 7));
    QStringList expected = {"Blanks", "Blanks/" + QFileInfo(blanks).fileName(), "Unprocessed", below};
    for (const std::string& page : pages) {
        CxImage image(CXIMAGE_FORMAT_TIF);
        EXPECT_TRUE(image.Load(documents + "/" + page, CXIMAGE_FORMAT_TIF)) << page;
        EXPECT_NEAR(int(image.GetHeight()), 3508, 2) << page;
        expected.push_back(below + "/" + QString::fromStdString(page));
    }
    expected.sort();
    EXPECT_EQ(TreeBelow(GetScannedDocumentsDir()), expected) << "a page file left half written, or tmp.tif";

    // The source was closed as TWAIN has it: the next batch starts, and ends at its first page.
    PressScan(9);
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nLastNAID == 9; }, 60000)) << "the next batch did not end";
    ASSERT_EQ(m_boxes.Texts().size(), 2u) << "the next batch did not start";
    EXPECT_EQ(m_boxes.Texts()[1], "Page 1 could not be saved: No space left on device. Scanning was stopped. No pages "
                                  "of this batch were kept.");
    EXPECT_TRUE(m_dlg->isEnabled());
}

// A jam ends the batch at once and a message names SANE's reason. The test backend may never
// return from the cancel that follows a jam: the scanner is then given up within its bound and
// the message says that too.
// Six Scans in a row on a jammed feeder: each ends with its message and leaves the window usable
// (a cancel after a jam that does not return costs its worker, never the window).
TEST_F(ScannerDlgSaneTest, JamEndsTheBatchWithAMessageNamingIt)
{
    UseTestScanner("Color pattern", "read-status-code \"SANE_STATUS_JAMMED\"\n");
    if (HasFatalFailure())
        return;
    for (size_t scan = 1; scan <= 6; ++scan) {
        SCOPED_TRACE(scan);
        PressScan(7);
        ASSERT_FALSE(m_dlg->isEnabled()) << "the batch did not start";
        ASSERT_TRUE(WaitForBatchEnd(60000)) << "the dialog stays disabled";
        EXPECT_FALSE(m_dlg->IsLoaded());
        EXPECT_TRUE(PagesIn(m_app->GetUnprocessedDir(), 7).empty());
        ASSERT_EQ(m_boxes.Boxes().size(), scan);
        const std::string text = m_boxes.Boxes().back().text;
        EXPECT_TRUE(text == "The scanner reported an error: Document feeder jammed. No pages of this batch were kept." ||
                    text == "The scanner reported an error: Document feeder jammed. It no longer responds. No pages "
                            "of this batch were kept.")
            << text;
        EXPECT_EQ(m_boxes.Boxes().back().icon, BoxIcon::Exclamation);
    }
}

TEST_F(ScannerDlgSaneTest, BlankPagesGoToBlanksAndAreNeitherListedNorShown)
{
    struct Case {
        const char* picture;
        int32_t supplier;  // 7 scans at 300 dpi, 9 at 150
    } cases[] = {{"Solid white", 7}, {"Solid white", 9}};
    for (const Case& c : cases) {
        UseTestScanner(c.picture);
        if (HasFatalFailure())
            return;
        PressScan(c.supplier);
        ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_batch.m_nBlankCount == kFeederPages; }, 60000))
            << c.picture << " blanks " << m_dlg->m_batch.m_nBlankCount << " documents " << m_dlg->m_batch.m_nDocCount
            << " enabled " << m_dlg->isEnabled() << " boxes " << m_boxes.Texts().size();
        PumpFor(100);
        EndBatch();
        EXPECT_EQ(PagesIn(m_app->GetBlanksDir(), c.supplier).size(), size_t(kFeederPages)) << c.picture;
        EXPECT_TRUE(PagesIn(m_app->GetUnprocessedDir(), c.supplier).empty()) << c.picture;
        EXPECT_EQ(m_dlg->m_lcPages->topLevelItemCount(), 0);
        EXPECT_TRUE(m_dlg->PaneCaption(0).empty());
        EXPECT_TRUE(m_dlg->isEnabled());
    }
}

TEST_F(ScannerDlgSaneTest, ScreenshotAfterABatch)
{
    UseTestScanner("Grid");
    if (HasFatalFailure())
        return;
    m_dlg->resize(1100, 1000);
    PressScan(7);
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_pageMap.size() == size_t(kFeederPages); }, 60000))
        << "documents " << m_dlg->m_batch.m_nDocCount << " blanks " << m_dlg->m_batch.m_nBlankCount << " enabled "
        << m_dlg->isEnabled() << " boxes " << m_boxes.Texts().size();
    PumpFor(100);
    EndBatch();
    PumpFor(200);
    const QString path = QStringLiteral(ARTIFACT_DIR "/scanner-after-batch.png");
    ASSERT_TRUE(m_dlg->grab().save(path));
    EXPECT_EQ(m_dlg->m_stPage0->text(), "Page 1 of 10");
}

// A scanner that stops sending in the middle of a page (its reads never return) is one that does
// not respond: the batch waits the manager's thirty seconds of silence, not the five of the
// timer, then ends with the pages kept and says so.
TEST_F(ScannerDlgSaneTest, ScannerSilentMidPageEndsTheBatchWithThePagesKept)
{
    constexpr qint64 kSilenceMs = 30000;
    const ChildTempFolder children;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("WRAPPED_SANE_FAULT", "stall", 1);
            UseTestScanner("Color pattern", {}, "wrapped");
            PressScan(7);
            EXPECT_TRUE(PumpUntil([this] { return m_dlg->m_pageMap.size() == 2; }, 60000));
            QElapsedTimer sinceLastPage;
            sinceLastPage.start();
            EXPECT_TRUE(WaitForBatchEnd(kSilenceMs + 90000)) << "the dialog stays disabled";
            // The page under way started right after the last one arrived: a little of its silence
            // may have passed before the clock here started.
            EXPECT_GE(sinceLastPage.elapsed(), kSilenceMs - 2000) << "the batch ended while the scanner could still send";
            EXPECT_EQ(m_boxes.Texts(),
                      std::vector<std::string> {"The scanner does not respond. 2 pages of this batch were kept."});
            EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), 2u);
            EXPECT_EQ(m_dlg->m_pageMap.size(), 2u);
            m_dlg.reset();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A scanner that does not open or does not take its settings when Scan is pressed: its worker is
// ended within the bound, the user is told, no batch starts and the dialog stays usable; once the
// scanner answers again, the next Scan stores a whole batch in the same process.
TEST_F(ScannerDlgSaneTest, ScannerThatDoesNotAnswerScanIsGivenUpWithinTheBound)
{
    const std::string notResponding = "The scanner frontend-tester does not respond. Press Scan to try again once it "
                                      "answers, or right-click Scan to choose another scanner.";
    UseTestScanner("Solid white", {}, "wrapped");
    std::vector<std::string> boxes;
    for (const char* fault : {"open", "options"}) {
        SCOPED_TRACE(fault);
        setenv("WRAPPED_SANE_FAULT", fault, 1);
        QElapsedTimer clock;
        clock.start();
        PressScan(9);
        EXPECT_LT(clock.elapsed(), 60000);
        boxes.push_back(notResponding);
        EXPECT_EQ(m_boxes.Texts(), boxes);
        EXPECT_TRUE(m_dlg->isEnabled()) << "a batch started";
        EXPECT_FALSE(m_dlg->IsLoaded());
        EXPECT_TRUE(PagesIn(m_app->GetBlanksDir(), 9).empty());
    }
    unsetenv("WRAPPED_SANE_FAULT");
    PressScan(9);
    EXPECT_TRUE(PumpUntil([this] { return m_dlg->m_batch.m_nBlankCount == kFeederPages; }, 90000));
    EXPECT_EQ(PagesIn(m_app->GetBlanksDir(), 9).size(), size_t(kFeederPages));
    EXPECT_EQ(m_boxes.Texts(), boxes);
}

// The scan starts before LastScanner.VKN is written: a backend that crashes on its first read
// costs only its worker; the program runs on, says so, and the file names the new scanner, whole.
TEST_F(ScannerDlgSaneTest, CrashOnTheFirstReadLeavesTheLastScannerWhole)
{
    m_folder.WriteFile("LastScanner.VKN", "MANUFACTURER=Noname\r\nPRODUCT=frontend\r\n");
    setenv("WRAPPED_SANE_FAULT", "read-crash", 1);
    UseTestScanner("Solid white", {}, "wrapped");
    PressScan(9);
    EXPECT_TRUE(PumpUntil([this] { return m_dlg->isEnabled(); }, 90000)) << "the dialog stays disabled";
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {"The scanner stopped working. No pages of this batch were kept."});
    EXPECT_EQ(m_folder.ReadFile("LastScanner.VKN"), "MANUFACTURER=Noname\r\nPRODUCT=frontend-tester\r\n");
}

// A scanner that fails in a batch, once (a marker file keeps the next worker sound, as a scanner
// that answers again): its backend crashes in the middle of page 3, its own Stop button cuts
// page 3, its cancel at the batch's end never returns, or it falls silent before the first page
// (the manager's silence bound set short here). One box says what happened and names the pages
// kept, the dialog stays usable, and the next Scan in the same process stores a whole batch.
struct FailingOnce {
    const char* name;
    const char* fault;
    std::string box;
    size_t kept;
};

class ScannerFailingOnceTest : public ScannerDlgSaneTest, public ::testing::WithParamInterface<FailingOnce> {
};

TEST_P(ScannerFailingOnceTest, KeepsItsPagesAndTheNextScanStoresAWholeBatch)
{
    using namespace std::chrono_literals;
    const FailingOnce& c = GetParam();
    // A batch that never ends must fail the run, not stall it.
    TestDeadline deadline(280s, "KeepsItsPagesAndTheNextScanStoresAWholeBatch");
    m_folder.MakeFolder("config/twaindsm");
    m_folder.WriteFile("config/twaindsm/twaindsm.conf", "[General]\nFirstPageSilenceSeconds=5\n");
    const std::string marker = m_folder.PathOf(std::string("struck-") + c.fault);
    setenv("WRAPPED_SANE_FAULT", c.fault, 1);
    setenv("WRAPPED_SANE_ONCE", marker.c_str(), 1);
    UseTestScanner("Color pattern", {}, "wrapped");
    PressScan(7);
    // Ended: with a box, or by its timer as a batch that ended normally.
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->isEnabled() && (!m_boxes.Texts().empty() || m_dlg->m_nLastNAID == 7); },
                          90000))
        << "the dialog stays disabled; pages " << m_dlg->m_pageMap.size();
    // Past the end-of-batch timer: no second box.
    PumpFor(CScannerDlg::kBatchQuietMs + 2000);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(marker))) << "the fault never struck";
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {c.box});
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), c.kept);
    EXPECT_EQ(m_dlg->m_pageMap.size(), c.kept);
    EXPECT_TRUE(m_dlg->isEnabled());

    PressScan(9);
    EXPECT_FALSE(m_dlg->isEnabled()) << "the next batch did not start; boxes " << m_boxes.Texts().size();
    EXPECT_TRUE(PumpUntil([this] { return m_dlg->m_nLastNAID == 9; }, 90000))
        << "the next batch did not end; pages " << m_dlg->m_pageMap.size();
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 9).size(), size_t(kFeederPages));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {c.box}) << "the next batch ended with a box";
    EXPECT_TRUE(m_dlg->isEnabled());
    unsetenv("WRAPPED_SANE_FAULT");
    unsetenv("WRAPPED_SANE_ONCE");
}

INSTANTIATE_TEST_SUITE_P(
    FailsOnce, ScannerFailingOnceTest,
    ::testing::Values(
        FailingOnce {"BackendCrashesInPage3", "read-crash-page3",
                     "The scanner stopped working. 2 pages of this batch were kept.", 2},
        FailingOnce {"StopButtonCutsPage3", "cancelled-page3",
                     "Scanning was stopped at the scanner. 2 pages of this batch were kept.", 2},
        FailingOnce {"CancelNeverReturns", "cancel", "The scanner does not respond. 10 pages of this batch were kept.",
                     10},
        FailingOnce {"SilentBeforeTheFirstPage", "start-hang",
                     "The scanner does not respond. No pages of this batch were kept.", 0}),
    [](const ::testing::TestParamInfo<FailingOnce>& info) { return std::string(info.param.name); });
