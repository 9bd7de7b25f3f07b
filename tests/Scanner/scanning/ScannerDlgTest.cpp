/*
 * Checks the scan dialog against the scripted manager: where pages are stored, what the panes and
 * paging controls show, which scanner is chosen and which boxes appear. ScannerDlgTest opens the
 * dialog with two suppliers and two sources in place; tests on the plain fixture prepare
 * suppliers, sources or saved settings first and open it themselves. A typical test scripts pages,
 * calls ScanFor, which leaves a normal batch open, and then EndBatch in place of the quiet timer.
 * Box answers are set beforehand through m_boxes and the texts read back from it. The last test
 * stands apart, because there the dialog's constructor ends the process.
 */
#include "ScannerDlgFixture.h"

#include "ChildTempFolder.h"
#include "EventPump.h"
#include "panes/CZoomablePreviewDoc.h"
#include "panes/CZoomablePreviewView.h"
#include "store/DocumentStore.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
// The product ends in " #2", which the name in kFallbackPrompt lacks; tests that expect this
// source therefore also check that a longer product name still matches the fallback.
const TW_IDENTITY kOffice = MakeSource("FUJITSU", "Scanner", "PaperStream IP fi-6110dj #2");
const TW_IDENTITY kCanon = MakeSource("Canon", "Scanner", "LiDE 400");
const std::string kFallbackPrompt =
    "'FUJITSU - PaperStream IP fi-6110dj' not found. Would you like to select a different device to aquire images from?";

std::string Caption(const CScannerDlg& dlg, int pane)
{
    const std::string caption = dlg.PaneCaption(pane);
    // For an empty or all-blank caption the search returns npos; taking the smaller value makes
    // substr start at the end and give "" instead of throwing.
    return caption.substr(std::min(caption.size(), caption.find_first_not_of(' ')));
}

std::vector<std::string> Rows(const QTreeWidget& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows.push_back(list.topLevelItem(i)->text(0).toStdString());
    return rows;
}

std::vector<std::string> Named(const std::string& stamp, int count)
{
    // For a count of 2 these are the stamp followed by -001.tif and -002.tif. The zero padding
    // keeps them in the sorted order that PagesIn returns.
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back(FileNameOf(PageFilePath("", stamp, i)));
    return names;
}

class ScannerDlgTest : public ScannerDlgFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it creates m_app, which AddSuppliers fills, and loads
        // m_manager, which ScriptSources calls.
        ScannerDlgFixture::SetUp();
        AddSuppliers();
        // No scanner is saved at this point, so a scan takes the fallback, kOffice, although
        // kCanon is listed first.
        ScriptSources({kCanon, kOffice});
        OpenDialog();
    }
};
}

TEST_F(ScannerDlgTest, MixedBatchLandsAsDocumentsAndBlanksWithTheirOwnCounters)
{
    // Documents and blanks are numbered apart. Transfers 2, 3 and 5 become documents 001 to 003,
    // and transfers 1 and 4 become blanks 001 and 002.
    ScriptPages("BDDBD");
    ScanFor(7);
    EXPECT_FALSE(m_dlg->isEnabled()) << "the batch runs until its timer ends it";
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7), Named(Stamp(), 3));
    EXPECT_EQ(PagesIn(m_app->GetBlanksDir(), 7), Named(Stamp(), 2));
    EXPECT_TRUE(FindSupplierFolder(m_app->GetUnprocessedDir(), 7).ends_with("/7-Acme Feeds"));
    EXPECT_FALSE(m_folder.Exists("Scanned Documents/tmp.tif"));
    EXPECT_EQ(Rows(*m_dlg->m_lcPages), (std::vector<std::string> {"1", "2", "3"}));
    EXPECT_EQ(m_dlg->m_pageMap.size(), 3u);
    // As pages arrive the one before the newest is shown smoothed above it.
    EXPECT_EQ(Caption(*m_dlg, 0), Stamp() + "-002");
    EXPECT_EQ(Caption(*m_dlg, 1), Stamp() + "-003");
    EXPECT_TRUE(m_dlg->PaneDocument(0)->m_bSmoothed);
    EXPECT_FALSE(m_dlg->PaneDocument(1)->m_bSmoothed);
    // Page labels and paging buttons stay off while pages still arrive; they come on only once the
    // batch has ended.
    EXPECT_TRUE(m_dlg->m_stPage0->text().isEmpty());
    EXPECT_FALSE(m_dlg->m_btnNext->isEnabled());
    EXPECT_TRUE(m_boxes.Texts().empty());

    EndBatch();
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_FALSE(m_dlg->IsLoaded());
    // The end of the batch moves the panes from the newest pair, 2 and 3, back to the first pair.
    EXPECT_EQ(Caption(*m_dlg, 0), Stamp() + "-001");
    EXPECT_EQ(Caption(*m_dlg, 1), Stamp() + "-002");
    EXPECT_EQ(m_dlg->m_stPage0->text(), "Page 1 of 3");
    EXPECT_EQ(m_dlg->m_stPage1->text(), "Page 2 of 3");
    EXPECT_FALSE(m_dlg->m_btnFirst->isEnabled());
    EXPECT_TRUE(m_dlg->m_btnNext->isEnabled());
    EXPECT_TRUE(m_dlg->m_btnLast->isEnabled());
    // The supplier choice is cleared, which disables Scan, while m_nLastNAID keeps 7 so that a
    // later scan for the same supplier can be recognised as a possible re-scan.
    EXPECT_TRUE(m_dlg->m_cbSupplier->currentText().isEmpty());
    EXPECT_FALSE(m_dlg->m_btnScan->isEnabled());
    EXPECT_EQ(m_dlg->m_nLastNAID, 7);
    EXPECT_EQ(m_dlg->m_nSelectedNAID, 0);
}

TEST_F(ScannerDlgTest, PagingGoesByPairs)
{
    // An odd count separates the two ways to the end: Next goes on to page 5 alone, while Last
    // shows the full pair 4 and 5.
    ScriptPages("DDDDD");
    ScanFor(7);
    EndBatch();
    struct Step {
        void (CScannerDlg::*press)();
        int index;
        const char* upper;
        const char* lower;
        bool next;
    } steps[] = {
        {&CScannerDlg::OnBnClickedNext, 2, "Page 3 of 5", "Page 4 of 5", true},
        {&CScannerDlg::OnBnClickedNext, 4, "Page 5 of 5", "", false},
        {&CScannerDlg::OnBnClickedPrev, 2, "Page 3 of 5", "Page 4 of 5", true},
        {&CScannerDlg::OnBnClickedLast, 3, "Page 4 of 5", "Page 5 of 5", false},
        {&CScannerDlg::OnBnClickedFirst, 0, "Page 1 of 5", "Page 2 of 5", true},
    };
    // Starting from index 0, the steps lead to 2, 4, 2, 3 and 0. Next is expected to be enabled
    // while a page lies beyond the pair shown, that is while index + 2 is below 5. Each step
    // depends on the one before it, so their order matters.
    for (const Step& step : steps) {
        (m_dlg.get()->*step.press)();
        EXPECT_EQ(m_dlg->m_nPageIndex, step.index);
        EXPECT_EQ(m_dlg->m_stPage0->text().toStdString(), step.upper);
        EXPECT_EQ(m_dlg->m_stPage1->text().toStdString(), step.lower);
        EXPECT_EQ(m_dlg->m_btnNext->isEnabled(), step.next);
        EXPECT_EQ(m_dlg->m_btnPrev->isEnabled(), step.index != 0);
    }
    // The table left the dialog at index 0, so two presses reach index 4, where only page 5 is
    // left to show.
    m_dlg->OnBnClickedNext();
    m_dlg->OnBnClickedNext();
    EXPECT_TRUE(Caption(*m_dlg, 1).empty()) << "no page 6: the lower pane is emptied";
    // Rows count from 0: row 3 is page 4, the lower half of the pair that starts at index 2, so
    // both rows of that pair become selected.
    m_dlg->OnNMClickPageList(3);
    EXPECT_EQ(m_dlg->m_nPageIndex, 2);
    EXPECT_TRUE(m_dlg->m_lcPages->topLevelItem(2)->isSelected());
    EXPECT_TRUE(m_dlg->m_lcPages->topLevelItem(3)->isSelected());
    EXPECT_FALSE(m_dlg->m_lcPages->topLevelItem(4)->isSelected());
    // A click that hits no row comes as -1 and must leave the current pair alone.
    m_dlg->OnNMClickPageList(-1);
    EXPECT_EQ(m_dlg->m_nPageIndex, 2);
}

TEST_F(ScannerDlgTest, TwoPagesLeavePagingOff)
{
    // Both pages fit the two panes, so there is nowhere to page to: buttons and labels stay off,
    // yet the second page is still shown below.
    ScriptPages("DD");
    ScanFor(9);
    EndBatch();
    for (QPushButton* button : {m_dlg->m_btnFirst, m_dlg->m_btnPrev, m_dlg->m_btnNext, m_dlg->m_btnLast})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(m_dlg->m_stPage0->text().isEmpty());
    EXPECT_EQ(Caption(*m_dlg, 1), Stamp() + "-002");
}

TEST_F(ScannerDlgTest, RescanYesDeletesExactlyThePreviousBatch)
{
    ScriptPages("DBD");
    ScanFor(7);
    EndBatch();
    const std::string first = Stamp();
    const std::string unprocessed = FindSupplierFolder(m_app->GetUnprocessedDir(), 7);
    // This file lies in the same supplier folder under another stamp, so it shows that Yes deletes
    // by batch and does not empty the folder.
    m_folder.WriteFile("Scanned Documents/Unprocessed/7-Acme Feeds/2020-01-01 00-00-00-001.tif", "older batch");
    // Without a new second the second batch would carry the first one's stamp, and the old and new
    // files could not be told apart.
    WaitForNextSecond();

    m_boxes.SetAnswer(IDYES);
    ScriptPages("D");
    ScanFor(7);
    ASSERT_EQ(m_boxes.Texts(), std::vector<std::string> {"Is this a Re-Scan of the previous documents?"});
    EXPECT_EQ(m_boxes.Boxes()[0].icon, BoxIcon::Question);
    EXPECT_EQ(m_boxes.Boxes()[0].buttons, BoxButtons::YesNo);
    // The 2020 name sorts before a current stamp, so it comes first, as in the sorted list from
    // PagesIn.
    std::vector<std::string> expected = {"2020-01-01 00-00-00-001.tif"};
    for (const std::string& name : Named(Stamp(), 1))
        expected.push_back(name);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7), expected);
    // The first batch, "DBD", had stored one blank and the second has none, so an empty folder
    // shows that the blank was deleted as well.
    EXPECT_TRUE(PagesIn(m_app->GetBlanksDir(), 7).empty());
    EXPECT_NE(Stamp(), first);
}

TEST_F(ScannerDlgTest, RescanNoKeepsThePreviousBatchAndOtherSuppliersAreNotAsked)
{
    ScriptPages("D");
    ScanFor(7);
    EndBatch();
    WaitForNextSecond();
    m_boxes.SetAnswer(IDNO);
    ScriptPages("D");
    // The last batch was for supplier 7, so a scan for 9 starts without the question. Only the
    // second scan in a row for 9 brings it up.
    ScanFor(9);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EndBatch();
    WaitForNextSecond();
    ScriptPages("D");
    ScanFor(9);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {"Is this a Re-Scan of the previous documents?"});
    // The answer No keeps both batches of supplier 9, one page each.
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 9).size(), 2u);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), 1u);
}

TEST_F(ScannerDlgTest, CancelledTransferEmptiesTheViewAndKeepsStoredPages)
{
    ScriptPages("DDC");
    ScanFor(7);
    // The cancelled transfer ends the batch by itself: the dialog is enabled and the manager
    // unloaded before EndBatch is called.
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_FALSE(m_dlg->IsLoaded());
    EXPECT_EQ(m_dlg->m_lcPages->topLevelItemCount(), 0);
    EXPECT_TRUE(Caption(*m_dlg, 0).empty());
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), 2u);
    // The list is already empty, but the timer's end still records the supplier of the batch.
    EndBatch();
    EXPECT_EQ(m_dlg->m_nLastNAID, 7);
}

// A scanner that had to be given up when the batch closed it (it stopped answering): the batch
// ends as usual with its pages, and a message says the scanner does not respond. A batch
// that ends normally says nothing.
TEST_F(ScannerDlgTest, ScannerGivenUpAtTheBatchEndIsNamedAndThePagesStay)
{
    ScriptPages("DBD");
    ScriptLostDevice();
    ScanFor(7);
    EndBatch();
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_FALSE(m_dlg->IsLoaded());
    EXPECT_EQ(m_dlg->m_nLastNAID, 7);
    EXPECT_EQ(m_dlg->m_lcPages->topLevelItemCount(), 2);
    EXPECT_EQ(PagesIn(m_app->GetUnprocessedDir(), 7).size(), 2u);
    EXPECT_EQ(PagesIn(m_app->GetBlanksDir(), 7).size(), 1u);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    // The message counts both kinds of page, two documents and one blank, whereas the list above
    // holds only the two documents.
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The scanner does not respond. 3 pages of this batch were kept.");
    EXPECT_EQ(m_boxes.Boxes()[0].icon, BoxIcon::Exclamation);

    WaitForNextSecond();
    ScriptPages("D");
    ScanFor(9);
    EndBatch();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

TEST_F(ScannerDlgTest, DisabledDuringTheBatchAndDeafToCloseRequests)
{
    // With no pages scripted the source stays enabled and the batch stays open until EndBatch,
    // which gives the test time to try closing the window.
    ScriptPages("");
    ScanFor(7);
    ASSERT_FALSE(m_dlg->isEnabled());
    EXPECT_TRUE(m_dlg->IsSourceEnabled());
    // QWidget::close returns false when the close event is refused. The same call succeeds below
    // once the batch is over.
    EXPECT_FALSE(m_dlg->close());
    EXPECT_TRUE(m_dlg->isVisible());
    EndBatch();
    EXPECT_TRUE(m_dlg->close());
}

TEST_F(ScannerDlgTest, ScanStartsWithTheSupplierResolutionAndRemembersTheScanner)
{
    ScriptPages("");
    ScanFor(7);
    // The chosen scanner must appear in three places: the app's settings, the label in the window
    // and the file that outlives the program.
    EXPECT_EQ(m_app->GetManufacturer(), "FUJITSU");
    EXPECT_EQ(m_dlg->m_stCurrentScanner->text(), "PaperStream IP fi-6110dj #2");
    EXPECT_EQ(m_folder.ReadFile("LastScanner.VKN"),
              "MANUFACTURER=FUJITSU\r\nPRODUCT=PaperStream IP fi-6110dj #2\r\n");
    EXPECT_EQ(Count(DAT_USERINTERFACE, MSG_ENABLEDS), 1);
    EXPECT_EQ(Count(DAT_IDENTITY, MSG_SET), 1);
}

TEST_F(ScannerDlgTest, TypingChoosesTheSupplier)
{
    // Two lower-case letters are enough to complete the entry and choose supplier 9, just as
    // picking it from the list would.
    QTest::keyClicks(m_dlg->m_cbSupplier->lineEdit(), "br");
    EXPECT_EQ(m_dlg->m_cbSupplier->currentText(), "BRN Brennan Vets");
    EXPECT_EQ(m_dlg->m_cbSupplier->lineEdit()->selectedText(), "Br");
    EXPECT_EQ(m_dlg->m_nSelectedNAID, 9);
    EXPECT_TRUE(m_dlg->m_btnScan->isEnabled());
    QTest::keyClick(m_dlg->m_cbSupplier->lineEdit(), Qt::Key_Backspace);
    // The remaining "B" must not complete again: the choice falls back to 0 and Scan is disabled.
    EXPECT_EQ(m_dlg->m_cbSupplier->currentText(), "B");
    EXPECT_EQ(m_dlg->m_nSelectedNAID, 0);
    EXPECT_FALSE(m_dlg->m_btnScan->isEnabled());
    EXPECT_EQ(m_dlg->m_cbSupplier->count(), 2) << "typing never adds rows";
}

namespace {
// One row describes a scan from saved settings to outcome. userSelect is the index in sources that
// the manager's selection picks, or -1 when the selection is cancelled; answer is the reply to a
// box, and boxes holds the expected texts in order.
struct SourceCase {
    const char* name;
    std::vector<TW_IDENTITY> sources;
    std::string savedMaker, savedProduct;
    bool accounts;
    int userSelect;
    int answer;
    std::vector<std::string> boxes;
    std::string chosenProduct;  // empty: no batch started
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SourceCase; without it a failing case would be printed as raw bytes.
void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScannerSourceTest : public ScannerDlgFixture, public ::testing::WithParamInterface<SourceCase> {};

// Maker and product are fixed, so the camera cases differ only in the product family.
TW_IDENTITY Camera(const char* family)
{
    return MakeSource("Nikon", family, "Coolpix");
}

const std::string kSavedCanonMissing =
    "'Canon - LiDE 300' not found. Would you like to select a different device to aquire images from?";
const std::string kCameraRefusal = "Cannot capture images from Digital Camera";

// Sources are tried in listed order, and the first that matches the saved pair or the fallback
// wins; this is why kOffice beats a saved Canon listed after it. A saved product may be shorter
// than the listed one: "LiDE" finds "LiDE 400" and an empty one takes any Canon source, but "LiDE
// 300" finds nothing. When nothing matches, the user is asked, and only Yes followed by a
// selection starts a batch.
const std::vector<SourceCase> kSourceCases = {
    {"SavedPairFound", {kCanon, kOffice}, "Canon", "LiDE", false, -1, IDNO, {}, "LiDE 400"},
    {"FallbackListedFirstWins", {kOffice, kCanon}, "Canon", "LiDE 400", false, -1, IDNO, {}, "PaperStream IP fi-6110dj #2"},
    {"EmptySavedProductTakesFirstOfMaker", {kCanon}, "Canon", "", false, -1, IDNO, {}, "LiDE 400"},
    {"FallbackWhenNothingSaved", {kCanon, kOffice}, "", "", false, -1, IDNO, {}, "PaperStream IP fi-6110dj #2"},
    {"FallbackManufacturerIsCaseSensitive", {MakeSource("Fujitsu", "Scanner", "PaperStream IP fi-6110dj")},
     "", "", false, -1, IDNO, {kFallbackPrompt}, ""},
    {"SavedPairMissingAsksWithIt", {kCanon}, "Canon", "LiDE 300", false, 0, IDYES, {kSavedCanonMissing}, "LiDE 400"},
    {"PromptDeclined", {kCanon}, "Canon", "LiDE 300", false, 0, IDNO, {kSavedCanonMissing}, ""},
    {"SelectionCancelled", {kCanon}, "", "", false, -1, IDYES, {kFallbackPrompt}, ""},
    {"AccountsModeHasNoFallback", {kOffice}, "", "", true, 0, IDYES,
     {"No scanner found. Would you like to select a device to aquire images from?"}, "PaperStream IP fi-6110dj #2"},
    {"CameraFamilyRefused", {Camera("Digital Camera")}, "Nikon", "", false, -1, IDNO, {kCameraRefusal}, ""},
    {"ShortCameraFamilyRefused", {Camera("digital")}, "Nikon", "", false, -1, IDNO, {kCameraRefusal}, ""},
    {"LongerFamilyIsNoCamera", {Camera("Digital Camera 2")}, "Nikon", "", false, -1, IDNO, {}, "Coolpix"},
    {"EmptyFamilyStopsSilently", {Camera("")}, "Nikon", "", false, -1, IDNO, {}, ""},
};
}

TEST_P(ScannerSourceTest, ChoosesRefusesOrAsks)
{
    const SourceCase& c = GetParam();
    m_app->m_bAccountsMode = c.accounts;
    m_app->SetManufacturer(c.savedMaker);
    m_app->SetProduct(c.savedProduct);
    AddSuppliers();
    OpenDialog();
    // The sources are set after the dialog has opened, so its start-up check meets an empty list
    // and the choice falls to the Scan below.
    ScriptSources(c.sources, c.userSelect);
    ScriptPages("");
    m_boxes.SetAnswer(c.answer);
    ScanFor(7);

    EXPECT_EQ(m_boxes.Texts(), c.boxes);
    for (const BoxRecorder::Box& box : m_boxes.Boxes())
        EXPECT_EQ(box.icon, box.text == kCameraRefusal ? BoxIcon::Information : BoxIcon::Question);
    // Without a chosen scanner nothing may be left behind: the source was never enabled and
    // LastScanner.VKN was not written.
    if (c.chosenProduct.empty()) {
        EXPECT_TRUE(m_dlg->isEnabled());
        EXPECT_FALSE(m_dlg->IsLoaded());
        EXPECT_FALSE(m_folder.Exists("LastScanner.VKN"));
        EXPECT_EQ(Count(DAT_USERINTERFACE, MSG_ENABLEDS), 0);
    } else {
        EXPECT_FALSE(m_dlg->isEnabled());
        EXPECT_EQ(m_app->GetProduct(), c.chosenProduct);
        EXPECT_TRUE(m_folder.ReadFile("LastScanner.VKN").ends_with("PRODUCT=" + c.chosenProduct + "\r\n"));
        EndBatch();
    }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Sources, ScannerSourceTest, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In this mode the supplier with id -1 is selected on opening and again after each batch, whereas
// a normal batch leaves the choice empty.
TEST_F(ScannerDlgFixture, AccountsModeChoosesThePseudoSupplierAgainAfterEveryBatch)
{
    m_app->m_bAccountsMode = true;
    Supplier accounts;
    accounts.NAID = -1;
    accounts.NAUserRef = "ZAC";
    accounts.NABusName = "Zelvo Accounts";
    accounts.NASeq = "AAA";
    StoreSupplier(m_app->m_suppliers, accounts);
    m_app->SetManufacturer("Canon");
    ScriptSources({kCanon});
    OpenDialog();
    EXPECT_TRUE(m_dlg->m_btnScan->isEnabled());
    EXPECT_EQ(m_dlg->m_nSelectedNAID, -1);

    ScriptPages("D");
    // The supplier is already chosen, so Scan is pressed directly, without the list selection that
    // ScanFor would make.
    m_dlg->OnBnClickedScan();
    PumpUntil([this] { return m_dlg->m_pageMap.size() == 1; }, 60000);
    EndBatch();
    EXPECT_TRUE(m_dlg->m_btnScan->isEnabled());
    EXPECT_EQ(m_dlg->m_nSelectedNAID, -1);
    EXPECT_EQ(m_dlg->m_cbSupplier->currentIndex(), 0);

    WaitForNextSecond();
    m_boxes.SetAnswer(IDNO);
    ScriptPages("D");
    m_dlg->OnBnClickedScan();
    // The recorder answers the question within the Scan click itself, so no events need to be
    // served before this check.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {"Is this a Re-Scan of the previous documents?"});
}

TEST_F(ScannerDlgFixture, StartUpShowsTheSavedScannerOrNone)
{
    // The maker decides whether a scanner counts as saved: a maker without a product shows an
    // empty label, while a product without a maker shows "No Previous Scanner".
    struct Case {
        const char* maker;
        const char* product;
        const char* shown;
    } cases[] = {{"Canon", "LiDE 400", "LiDE 400"}, {"Canon", "", ""}, {"", "LiDE 400", "No Previous Scanner"}};
    for (const Case& c : cases) {
        m_app->SetManufacturer(c.maker);
        m_app->SetProduct(c.product);
        OpenDialog();
        EXPECT_EQ(m_dlg->m_stCurrentScanner->text().toStdString(), c.shown);
        EXPECT_FALSE(m_dlg->m_btnScan->isEnabled());
        EXPECT_FALSE(m_dlg->IsLoaded()) << "the start-up check keeps nothing open";
    }
}

TEST_F(ScannerDlgFixture, RightClickOnScanChoosesTheScanner)
{
    AddSuppliers();
    // The scripted selection picks index 1, kOffice, which is not the first source, so the result
    // must come from the user's choice.
    ScriptSources({kCanon, kOffice}, 1);
    OpenDialog();
    // Read afresh each time: the window may move while the menu below runs its loop.
    const auto onScan = [this] { return m_dlg->m_btnScan->mapToGlobal(m_dlg->m_btnScan->rect().center()); };
    m_dlg->OnContextMenu(onScan());
    EXPECT_EQ(Count(DAT_IDENTITY, MSG_USERSELECT), 0) << "Scan is disabled";

    m_dlg->m_cbSupplier->setCurrentIndex(0);
    m_dlg->OnCbnSelchangeSupplier();
    // Outside the button the window menu comes up instead; it is dismissed.
    QTimer::singleShot(0, [] {
        // The menu's own event loop holds up OnContextMenu; this zero timer, queued before the
        // call, runs inside that loop and closes the menu so that the test can go on.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        popup->close();
    });
    m_dlg->OnContextMenu(onScan() - QPoint(0, 200));
    EXPECT_EQ(Count(DAT_IDENTITY, MSG_USERSELECT), 0) << "outside the button";
    m_dlg->OnContextMenu(onScan());
    EXPECT_EQ(Count(DAT_IDENTITY, MSG_USERSELECT), 1);
    EXPECT_EQ(m_app->GetManufacturer(), "FUJITSU");
    EXPECT_EQ(m_dlg->m_stCurrentScanner->text(), "PaperStream IP fi-6110dj #2");
    EXPECT_FALSE(m_folder.Exists("LastScanner.VKN")) << "written when a batch starts";
}

TEST_F(ScannerDlgFixture, MissingStoreFolderStopsTheBatch)
{
    AddSuppliers();
    ScriptSources({kCanon});
    m_folder.WriteFile("Scanned Documents", "a file where the folder should be");
    OpenDialog();
    ScriptPages("D");
    ScanFor(7);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    // A plain file passes for the Scanned Documents folder; nothing can be made inside it.
    EXPECT_EQ(m_boxes.Texts()[0], m_app->GetUnprocessedDir() + " does not exist. Cannot save the documents");
    EXPECT_EQ(m_boxes.Boxes()[0].icon, BoxIcon::Exclamation);
    // The store folder is checked before the manager is opened, so the scan stops without touching
    // a scanner.
    EXPECT_EQ(Count(DAT_PARENT, MSG_OPENDSM), 0);
}

TEST_F(ScannerDlgTest, ScreenshotOfTextPagesAfterABatch)
{
    ScriptPages("DDD");
    ScanFor(7);
    EndBatch();
    // With three pages Last shows pages 2 and 3, so the upper caption ends in -002.
    m_dlg->OnBnClickedLast();
    // The lower page zoomed into its first lines, as a user would to read them.
    m_dlg->PaneDocument(1)->GetFirstView()->ZoomIn(QPoint(900, 500), 6.0f);
    // Gives the zoomed view time to repaint before the window is captured.
    PumpFor(100);
    const QString path = QStringLiteral(ARTIFACT_DIR "/scanner-text-pages.png");
    ASSERT_TRUE(m_dlg->grab().save(path));
    EXPECT_EQ(Caption(*m_dlg, 0), Stamp() + "-002");
}

namespace {
// A manager library without its entry point, beside a program folder of its own.
class ScannerDlgNoEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No scripted manager is loaded here and the current directory stays as it is; the test
        // needs only the library in the program folder.
        QFile::copy(QStringLiteral(NO_ENTRY_DSM), QString::fromStdString(m_folder.PathOf("libtwaindsm.so")));
    }
    TempProgramFolder m_folder;
};
}

TEST_F(ScannerDlgNoEntryTest, ManagerWithoutItsEntryEndsTheProgramWithTheMessage)
{
    // The child ends in the dialog, with its program folder.
    const ChildTempFolder children;
    // In this style the child process starts the test afresh, so SetUp runs there too and gives it
    // a program folder of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetBoxHandler([](const std::string& text, BoxIcon icon, BoxButtons, const std::string&) {
                // EXPECT_EXIT matches only what the child writes to stderr, so the handler prints
                // the box there, with a last word for its icon. The pattern thus checks text and
                // icon together. If the constructor returned instead of exiting, the death test
                // would fail.
                std::fprintf(stderr, "%s %s\n", text.c_str(), icon == BoxIcon::Stop ? "stop" : "other");
                return IDOK;
            });
            CScannerApp app;
            CScannerDlg dlg;
        },
        ::testing::ExitedWithCode(0), "Unable to load Twain Driver\\. stop");
}
