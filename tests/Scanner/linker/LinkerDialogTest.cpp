/*
 * Drives a CLinkerDlg with text commands from a host peer in the same process, then checks the
 * replies, the widgets and the files on disk. A typical test writes pages into the supplier's
 * folder, opens the dialog, connects the host and sends SET_SUPPLIER, whose CONTROL_STATE replies
 * must be read or drained before later replies can be compared. LINK_NEXT and START_HERE shape the
 * linked range, COMMIT_LINKS moves its pages to an invoice folder, and the delete button copies a
 * page to Deleted before removing it. Boxes are answered through m_boxes or by a handler set with
 * SetBoxHandler.
 */
#include "LinkerFixture.h"

#include "EventPump.h"
#include "FileOps.h"
#include "FullDisk.h"
#include "Immutable.h"
#include "NamedPipePage.h"
#include "linker/LinkState.h"
#include "linker/ScanDeletion.h"

#include <QCoreApplication>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

#include <optional>

namespace {
// The state after a load of two or more pages. The range holds just the first page, so there is
// nothing to un-join (0) but a next page to join (1).
const std::string kJustLoaded = "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1";
// SET_SUPPLIER sends this before any kJustLoaded, even for a supplier that has scans, so a test
// that waits for the first CONTROL_STATE gets this one.
const std::string kNothingLoaded = "CONTROL_STATE:0UN-JOIN;0JOIN;0;0;0";

// Lists names in the iteration order of m_scans, which is how the tests see the numbering. A path
// without a slash comes back whole, because npos + 1 wraps to 0.
std::vector<std::string> ScanNames(const CLinkerDlg& dlg)
{
    std::vector<std::string> names;
    for (const auto& [key, scan] : dlg.m_scans)
        names.push_back(scan->GetFileName().substr(scan->GetFileName().rfind('/') + 1));
    return names;
}

// The linked range is read from the check boxes in column 0. Rows count from 0, while column 1 of
// the list shows numbers from 1, so row 2 reads "3".
std::vector<int> CheckedRows(const QTreeWidget& list)
{
    std::vector<int> rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        if (list.topLevelItem(row)->checkState(0) == Qt::Checked)
            rows.push_back(row);
    return rows;
}
}

// Walks through one whole request in the order a host would send it: load, extend the range,
// pre-commit, name the invoice, commit, close.
TEST_F(LinkerTest, TheRoadOfOneRequest)
{
    // Added out of order on purpose: the page of 3 May sorts first, so it must become the first
    // scan, and its date the due date below.
    AddPages({"2024-05-17 10-00-00-001.tif", "2024-05-17 10-00-00-002.tif", "2024-05-03 08-30-00-001.tif"});
    OpenLinker();
    ConnectHost();

    Send("SET_SUPPLIER:42");
    EXPECT_EQ(Until("CONTROL_STATE"), std::vector<std::string> {kNothingLoaded});
    EXPECT_EQ(Next(), kJustLoaded);
    EXPECT_EQ(Next(), kJustLoaded);
    EXPECT_EQ(m_dlg->m_lcScans->topLevelItemCount(), 3);
    EXPECT_EQ(m_dlg->m_lcScans->topLevelItem(2)->text(1), "3");
    EXPECT_EQ(m_dlg->m_stSupplier->text(), "Supplier:    OBR01 O'Brien & Sons Ltd.");
    // The caption is padded with leading blanks, so they are cut off before the comparison. The
    // file extension is not part of it.
    EXPECT_EQ(m_dlg->PaneCaption(0).substr(m_dlg->PaneCaption(0).find_first_not_of(' ')), "2024-05-03 08-30-00-001");

    Send("LINK_NEXT");
    EXPECT_EQ(Next(), "CONTROL_STATE:1UN-JOIN;1JOIN;1;1;1");
    Send("LINK_NEXT");
    // The range now reaches the last of the three pages, so JOIN drops to 0 while UN-JOIN stays 1.
    EXPECT_EQ(Next(), "CONTROL_STATE:1UN-JOIN;0JOIN;0;1;1");
    EXPECT_EQ(CheckedRows(*m_dlg->m_lcScans), (std::vector<int> {0, 1, 2}));

    Send("PRE_COMMIT_LINKS");
    EXPECT_EQ(Next(), "LINK_COMPLETE");
    // Day, month, year, taken from the name of the first linked page: 2024-05-03 gives 03052024.
    EXPECT_EQ(Next(), "DUE_DATE:03052024");
    EXPECT_FALSE(QDir(QString::fromStdString(ProcessedFolder())).exists());  // a pre-commit makes nothing

    Send("SET_INVOICE_ID:INV 1001");
    Send("COMMIT_LINKS");
    EXPECT_EQ(Next(), "LINK_COMPLETE");
    // With the three pages gone the reload finds nothing, and the host learns it by this message.
    // Other messages may come before it, hence Until and not Next.
    const std::vector<std::string> reload = Until("NO_MORE_DOCUMENTS:");
    EXPECT_EQ(reload.back(), "NO_MORE_DOCUMENTS:");
    EXPECT_EQ(FilesIn(ProcessedFolder() + "/INV 1001"),
              (std::vector<std::string> {"2024-05-03 08-30-00-001.tif", "2024-05-17 10-00-00-001.tif",
                                         "2024-05-17 10-00-00-002.tif"}));
    EXPECT_TRUE(FilesIn(UnprocessedFolder()).empty());
    // A commit uses up the invoice id, so the next one cannot land in the same folder by accident.
    EXPECT_EQ(m_dlg->m_edInvoice->text(), "");

    Send("CLOSE_DOWN");
    // The dialog closes only when the event loop delivers the command, so the test has to pump
    // events instead of checking at once.
    EXPECT_TRUE(PumpUntil([&] { return !m_dlg->isVisible(); }, 60000));
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// Byte order puts digits (0x32 for '2') before capitals ('B' is 0x42) and capitals before small
// letters ('a' is 0x61). A locale-aware sort would put a.tif before B.tif.
TEST_F(LinkerTest, ScansAreNumberedInByteOrderOfTheirPaths)
{
    AddPages({"a.tif", "2024-03-05 09-07-03-002.tif", "B.tif", "2024-03-05 09-07-03-001.tif", "notes.txt"});
    // A folder whose name ends in .tif must not be taken for a page, just as notes.txt must not.
    QDir().mkpath(QString::fromStdString(UnprocessedFolder() + "/folder.tif"));
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    EXPECT_EQ(ScanNames(*m_dlg), (std::vector<std::string> {"2024-03-05 09-07-03-001.tif", "2024-03-05 09-07-03-002.tif",
                                                            "B.tif", "a.tif"}));
}

TEST_F(LinkerTest, EveryLoadedScanGetsTheBlackFrame)
{
    AddPages({"p.tif"});
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Drain();
    ASSERT_EQ(m_dlg->m_scans.size(), 1u);
    // The frame is drawn into the loaded image, not only on screen. It is not symmetric: column 9
    // is the last black one on the left, and w - 9 the first black one on the right, so the probes
    // sit on both sides of each edge.
    const CxImage& scan = *m_dlg->m_scans.at(0);
    const int w = static_cast<int>(scan.GetWidth()), h = static_cast<int>(scan.GetHeight());
    EXPECT_EQ(scan.GetPixelColor(9, h / 2), qRgb(0, 0, 0));
    EXPECT_EQ(scan.GetPixelColor(10, h / 2), qRgb(255, 255, 255));
    EXPECT_EQ(scan.GetPixelColor(w - 9, h / 2), qRgb(0, 0, 0));
    EXPECT_EQ(scan.GetPixelColor(w - 10, h / 2), qRgb(255, 255, 255));
    EXPECT_EQ(scan.GetPixelColor(w / 2, 9), qRgb(0, 0, 0));
    EXPECT_EQ(scan.GetPixelColor(w / 2, h - 10), qRgb(255, 255, 255));
}

// Opening a pipe for reading normally waits for a writer, which would freeze the dialog. The page
// has to be recognised as no regular file before it is read.
TEST_F(LinkerTest, ANamedPipeAmongThePagesGetsAnEmptyRowWithoutBlocking)
{
    AddPages({"p1.tif", "p3.tif"});
    const NamedPipePage pipe(UnprocessedFolder() + "/p2.tif");
    ASSERT_TRUE(pipe.Created());
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    EXPECT_FALSE(pipe.ReaderWasStuck());
    // The pipe keeps its place in the numbering with an invalid image, and the range can still be
    // extended onto it.
    ASSERT_EQ(ScanNames(*m_dlg), (std::vector<std::string> {"p1.tif", "p2.tif", "p3.tif"}));
    EXPECT_TRUE(m_dlg->m_scans.at(0)->IsValid());
    EXPECT_FALSE(m_dlg->m_scans.at(1)->IsValid());
    Send("LINK_NEXT");
    EXPECT_EQ(Next(), "CONTROL_STATE:1UN-JOIN;1JOIN;1;1;1");
}

// Pages one or two pixels wide or high are all edge: showing them smoothed must stay in bounds.
TEST_F(LinkerTest, PagesOneOrTwoPixelsAcrossAreShownSmoothed)
{
    QDir().mkpath(QString::fromStdString(UnprocessedFolder()));
    WriteTestPage(UnprocessedFolder() + "/p1.tif", 1, 50);
    WriteTestPage(UnprocessedFolder() + "/p2.tif", 50, 1);
    WriteTestPage(UnprocessedFolder() + "/p3.tif", 2, 2);
    WriteTestPage(UnprocessedFolder() + "/p4.tif", 1, 1);
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    for (int step = 0; step < 3; ++step) {
        Send("LINK_NEXT");
        Next();
    }
    EXPECT_EQ(CheckedRows(*m_dlg->m_lcScans), (std::vector<int> {0, 1, 2, 3}));
    // The black frame and the smoothing leave the size of the stored scan alone, even when the
    // page is narrower than the frame.
    EXPECT_EQ(m_dlg->m_scans.at(0)->GetWidth(), 1u);
}

TEST_F(LinkerTest, ASecondHostIsRefusedAndTheFirstKeepsWorking)
{
    AddPages({"p1.tif", "p2.tif", "p3.tif"});
    OpenLinker();
    ConnectHost();
    // The peer and the dialog share one thread, so the peer is given a callback that keeps Qt's
    // events running while it waits. Without it the dialog could never close the connection.
    HostPeer intruder([] { QCoreApplication::processEvents(); });
    ASSERT_TRUE(intruder.Connect("127.0.0.1", m_port, 60000));
    EXPECT_FALSE(intruder.NextMessage(60000).has_value()) << "closed at once, or never";
    EXPECT_TRUE(intruder.PeerClosed());

    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    EXPECT_EQ(Next(), kJustLoaded);
}

// Tells apart a supplier id that is not known, one that is known but has no pages, and commands
// that do not match exactly.
TEST_F(LinkerTest, SuppliersUnknownOrWithoutScans)
{
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:99");
    EXPECT_EQ(Next(), kNothingLoaded);
    EXPECT_EQ(m_dlg->m_stSupplier->text(), "Supplier:");
    // The id is remembered even though no supplier was found for it.
    EXPECT_EQ(m_dlg->m_nSelectedNAID, 99);

    Send("SET_SUPPLIER:7");  // known, but no folder under Unprocessed
    EXPECT_EQ(Until("NO_MORE_DOCUMENTS:").back(), "NO_MORE_DOCUMENTS:");
    Drain();
    // The label differs from the one for the unknown supplier by the four blanks that stand before
    // a name.
    EXPECT_EQ(m_dlg->m_stSupplier->text(), "Supplier:    ");

    Send("set_supplier:42");
    Send("LINK_NEXT ");
    EXPECT_TRUE(Drain(200).empty());  // other case, extra blanks: ignored
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// A refused un-join is told to the user, not to the host: no CONTROL_STATE follows because the
// range did not change.
TEST_F(LinkerTest, UnjoinAtTheStartOfTheRangeOnlyShowsTheMessage)
{
    AddPages({"p1.tif", "p2.tif", "p3.tif"});
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    Send("UNLINK_THIS");
    EXPECT_TRUE(Drain(300).empty());
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {kCannotUnjoinMessage});
    EXPECT_EQ(m_boxes.Boxes()[0].icon, BoxIcon::Plain);
}

TEST_F(LinkerTest, HostCommandsRunWhileABoxIsOpen)
{
    AddPages({"p1.tif", "p2.tif", "p3.tif"});
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    std::vector<std::string> duringBox;
    // The handler runs in place of the box, inside the handling of UNLINK_THIS. The reply to
    // LINK_NEXT is read right here, which proves that the nested command was finished before the
    // box returned.
    SetBoxHandler([&](const std::string&, BoxIcon, BoxButtons, const std::string&) {
        // The box's own loop serves the host: the next command runs before the box is closed.
        Send("LINK_NEXT");
        if (auto message = m_host->NextMessage(60000))
            duringBox.push_back(*message);
        return IDOK;
    });
    Send("UNLINK_THIS");
    // duringBox is filled only when the dialog gets to UNLINK_THIS, so events are pumped until the
    // handler has run.
    EXPECT_TRUE(PumpUntil([&] { return !duringBox.empty(); }, 60000));
    EXPECT_EQ(duringBox, std::vector<std::string> {"CONTROL_STATE:1UN-JOIN;1JOIN;1;1;1"});
    EXPECT_EQ(m_dlg->m_link.LastLinked(), 1);
}

TEST_F(LinkerTest, DeleteKeepsABackupAndReplaysTheRange)
{
    AddPages({"2024-03-05 09-07-03-001.tif", "2024-03-05 09-07-03-002.tif", "2024-03-05 09-07-03-003.tif",
              "2024-03-05 09-07-03-004.tif", "2024-03-05 09-07-03-005.tif"});
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    // A load leaves the range at 0 .. 0. Two START_HERE move it to 2 .. 2 and two LINK_NEXT
    // stretch it to 2 .. 4.
    for (const char* step : {"START_HERE", "START_HERE", "LINK_NEXT", "LINK_NEXT"})  // range 2 .. 4
        Send(step);
    // Each of the four commands sends one reply. Reading them all makes sure the range is in place
    // before the rows are checked.
    for (int i = 0; i < 4; ++i)
        Next();
    ASSERT_EQ(CheckedRows(*m_dlg->m_lcScans), (std::vector<int> {2, 3, 4}));

    m_boxes.SetAnswer(IDYES);
    // click() returns only after the box has been answered and the deletion has run, so no pumping
    // is needed before the checks.
    m_dlg->m_btnDelete->click();
    Drain();
    EXPECT_EQ(m_boxes.Texts().back(), kConfirmDeleteMessage);
    EXPECT_EQ(FilesIn(UnprocessedFolder() + "/Deleted"), std::vector<std::string> {"2024-03-05 09-07-03-005.tif"});
    EXPECT_EQ(m_dlg->m_lcScans->topLevelItemCount(), 4);
    EXPECT_EQ(CheckedRows(*m_dlg->m_lcScans), (std::vector<int> {2, 3}));
    // Current() is one more than the row of the last linked page: the range was 2 .. 4 with 5, and
    // is 2 .. 3 with 4 after the reload.
    EXPECT_EQ(m_dlg->m_link.Current(), 4);
}

// DELETE of the last page of range 2 .. 4 of five, the host connected.
class LinkerDeleteTest : public LinkerTest {
protected:
    // Row 4 in the list, the end of the range and the page on screen, and so the one the delete
    // button acts on.
    static inline const std::string kLastLinked = "2024-03-05 09-07-03-005.tif";

    // Brings the dialog to the common starting point of the delete tests. Call it first, then
    // change the Deleted folder or the page, then call ClickDelete.
    void LinkTwoToFour()
    {
        AddPages({"2024-03-05 09-07-03-001.tif", "2024-03-05 09-07-03-002.tif", "2024-03-05 09-07-03-003.tif",
                  "2024-03-05 09-07-03-004.tif", kLastLinked});
        // Made in advance so that a test can put files into it, or replace it by something else,
        // before the click.
        QDir().mkpath(QString::fromStdString(DeletedFolder()));
        OpenLinker();
        ConnectHost();
        Send("SET_SUPPLIER:42");
        Until("CONTROL_STATE");
        Drain();
        for (const char* step : {"START_HERE", "START_HERE", "LINK_NEXT", "LINK_NEXT"})
            Send(step);
        for (int i = 0; i < 4; ++i)
            Next();
        ASSERT_EQ(CheckedRows(*m_dlg->m_lcScans), (std::vector<int> {2, 3, 4}));
    }
    std::string DeletedFolder() const { return UnprocessedFolder() + "/Deleted"; }
    // A failed read is reported with its path but does not end the test. The caller then goes on
    // with whatever was read.
    std::string ReadPage(const std::string& path) const
    {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
        return bytes;
    }
    // Answers Yes, then OK to whatever follows; what the host heard meanwhile.
    std::vector<std::string> ClickDelete()
    {
        m_boxes.SetAnswer(IDYES);
        m_dlg->m_btnDelete->click();
        // The host should hear nothing when a delete fails, so the failure tests compare this
        // result with an empty list.
        return Drain();
    }
    // A page that stays for want of a copy: one box after the question, saying why, and nothing
    // else changed.
    void ExpectKept(const std::vector<std::string>& heard, const std::string& reason)
    {
        EXPECT_TRUE(PathExists(UnprocessedFolder() + "/" + kLastLinked));
        ExpectOnlyTheBox(heard, "The scan " + kLastLinked + " was not deleted: no copy of it could be made in "
                                    + DeletedFolder() + " (" + reason + ").");
    }
    // Checks the whole untouched state after a failed delete: still five scans, range 2 .. 4, the
    // same page on screen, and a button that can be used again.
    void ExpectOnlyTheBox(const std::vector<std::string>& heard, const std::string& text)
    {
        // The first box is the question and the second the error. The check also guards the index
        // 1 below.
        ASSERT_EQ(m_boxes.Boxes().size(), 2u);
        const BoxRecorder::Box& box = m_boxes.Boxes()[1];
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.icon, BoxIcon::Exclamation);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(heard, std::vector<std::string> {});
        EXPECT_EQ(ScanNames(*m_dlg).size(), 5u);
        EXPECT_EQ(CheckedRows(*m_dlg->m_lcScans), (std::vector<int> {2, 3, 4}));
        EXPECT_EQ(m_dlg->m_link.Current(), 5);
        EXPECT_EQ(m_dlg->PaneCaption(0).substr(m_dlg->PaneCaption(0).find_first_not_of(' ')),
                  "2024-03-05 09-07-03-005");
        EXPECT_TRUE(m_dlg->m_btnDelete->isEnabled());
    }
};

TEST_F(LinkerDeleteTest, AnotherFileOfThePagesNameInDeletedStaysAndTheCopyTakesTheNextName)
{
    LinkTwoToFour();
    // A 30 by 30 page has other bytes than the default test page, so the file in Deleted cannot
    // pass for a backup of it.
    WriteTestPage(DeletedFolder() + "/" + kLastLinked, 30, 30);
    const std::string older = ReadPage(DeletedFolder() + "/" + kLastLinked);
    const std::string page = ReadPage(UnprocessedFolder() + "/" + kLastLinked);
    ClickDelete();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {kConfirmDeleteMessage});
    // " (2)" sorts before ".tif" because a blank (0x20) is lower than a dot (0x2E), so the new
    // copy is listed first.
    EXPECT_EQ(FilesIn(DeletedFolder()),
              (std::vector<std::string> {"2024-03-05 09-07-03-005 (2).tif", "2024-03-05 09-07-03-005.tif"}));
    EXPECT_EQ(ReadPage(DeletedFolder() + "/" + kLastLinked), older);
    EXPECT_EQ(ReadPage(DeletedFolder() + "/2024-03-05 09-07-03-005 (2).tif"), page);
    EXPECT_EQ(ScanNames(*m_dlg).size(), 4u);
    EXPECT_EQ(CheckedRows(*m_dlg->m_lcScans), (std::vector<int> {2, 3}));
}

TEST_F(LinkerDeleteTest, ACopyWithTheSameBytesIsTheBackup)
{
    LinkTwoToFour();
    const std::string page = ReadPage(UnprocessedFolder() + "/" + kLastLinked);
    // Puts an identical copy in place before the click. The delete must accept it as the backup
    // and not add a " (2)" file.
    ASSERT_TRUE(CopyNoReplace(UnprocessedFolder() + "/" + kLastLinked, DeletedFolder() + "/" + kLastLinked));
    ClickDelete();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string> {kConfirmDeleteMessage});
    EXPECT_EQ(FilesIn(DeletedFolder()), std::vector<std::string> {kLastLinked});
    EXPECT_EQ(ReadPage(DeletedFolder() + "/" + kLastLinked), page);
    EXPECT_EQ(ScanNames(*m_dlg).size(), 4u);
}

TEST_F(LinkerDeleteTest, DeletedAFileRatherThanAFolderKeepsThePage)
{
    LinkTwoToFour();
    // The folder is empty at this point, so rmdir can remove it and its name is free for a plain
    // file.
    QDir().rmdir(QString::fromStdString(DeletedFolder()));
    WriteTestPage(DeletedFolder(), 10, 10);
    ExpectKept(ClickDelete(), "Not a directory");
}

TEST_F(LinkerDeleteTest, OnAFullDiskThePageStaysAndTheUserIsTold)
{
    LinkTwoToFour();
    // Must stay in scope until the last check, as the small disk stands in for the Deleted folder.
    FullDisk disk(DeletedFolder());
    if (!disk.IsFull())
        GTEST_SKIP() << "no full disk to try: " << disk.WhyNot();
    ExpectKept(ClickDelete(), "No space left on device");
    // Only the file that fills the disk is left, so a copy that broke off halfway was cleaned
    // away.
    EXPECT_EQ(FilesIn(DeletedFolder()), std::vector<std::string> {"filler"});
}

// Deleted is the page's own folder: a link back to it, relative or absolute.
class LinkerOwnFolderDeleteTest : public LinkerDeleteTest, public ::testing::WithParamInterface<bool> {};

// Through such a link, Deleted/name is the page itself. A comparison of bytes alone would take it
// for a finished backup, and removing the page would then lose the only copy.
TEST_P(LinkerOwnFolderDeleteTest, KeepsThePageAndSaysWhy)
{
    LinkTwoToFour();
    const std::string page = ReadPage(UnprocessedFolder() + "/" + kLastLinked);
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(DeletedFolder())));
    // A relative target is resolved from the folder that holds the link, so "." leads back to the
    // page's own folder just as the absolute path does.
    const std::string target = GetParam() ? UnprocessedFolder() : ".";
    ASSERT_EQ(symlink(target.c_str(), DeletedFolder().c_str()), 0);
    ExpectKept(ClickDelete(), "it is the scan's own folder under another name");
    EXPECT_FALSE(IsSymbolicLink(UnprocessedFolder() + "/" + kLastLinked));
    EXPECT_EQ(ReadPage(UnprocessedFolder() + "/" + kLastLinked), page);
    // Still the five pages and nothing more: no " (2)" copy was written beside them through the
    // link.
    EXPECT_EQ(FilesIn(UnprocessedFolder()).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Linker, LinkerOwnFolderDeleteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AbsoluteLink" : "LinkToDot";
                         });

// The page itself cannot go: pinned in place, or already gone from disk while listed.
class LinkerPageFaultDeleteTest : public LinkerDeleteTest, public ::testing::WithParamInterface<bool> {
protected:
    bool Pinned() const { return GetParam(); }
};

// Here the text begins with "Error deleting scan", unlike the one in ExpectKept, because it is the
// page and not its copy that causes the trouble.
TEST_P(LinkerPageFaultDeleteTest, TheBoxNamesThePageAndTheReason)
{
    LinkTwoToFour();
    const std::string path = UnprocessedFolder() + "/" + kLastLinked;
    const std::string page = ReadPage(path);
    // Declared outside the branch so that the pin is still held when the button is clicked. It
    // stays empty when the page is unlinked instead.
    std::optional<Immutable> pin;
    if (Pinned()) {
        pin.emplace(path);
        if (!pin->IsSet())
            GTEST_SKIP() << "this file system cannot pin a file";
    } else {
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    ExpectOnlyTheBox(ClickDelete(), "Error deleting scan " + kLastLinked + " in " + UnprocessedFolder() + " ("
                                        + (Pinned() ? "Operation not permitted" : "No such file or directory")
                                        + ").");
    // A backup of a page that was not deleted must not stay behind, or Deleted would show a page
    // that is still unprocessed.
    EXPECT_TRUE(FilesIn(DeletedFolder()).empty());
    if (Pinned()) {
        EXPECT_EQ(ReadPage(path), page);
    }
}

INSTANTIATE_TEST_SUITE_P(Linker, LinkerPageFaultDeleteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Pinned" : "GoneFromDisk";
                         });

// The invoice folder already holds the page itself under its name: a link to it, or the invoice
// folder a link to the page's own folder.
class LinkerCommitOntoThePageTest : public LinkerTest, public ::testing::WithParamInterface<bool> {
protected:
    bool InvoiceFolderIsLinked() const { return GetParam(); }
};

// Either link makes the target of the move the page itself. The commit has to see this as a name
// already taken, since replacing or removing one would destroy the other.
TEST_P(LinkerCommitOntoThePageTest, LeavesThePageUnprocessed)
{
    const std::string name = "2024-03-05 09-07-03-001.tif";
    AddPages({name, "2024-03-05 09-07-03-002.tif"});
    const std::string path = UnprocessedFolder() + "/" + name;
    QDir().mkpath(QString::fromStdString(ProcessedFolder()));
    // With the folder linked, every name in INV88 is a page of the supplier. Otherwise INV88 is a
    // real folder with a single link to the page.
    if (InvoiceFolderIsLinked()) {
        ASSERT_EQ(symlink(UnprocessedFolder().c_str(), (ProcessedFolder() + "/INV88").c_str()), 0);
    } else {
        QDir().mkpath(QString::fromStdString(ProcessedFolder() + "/INV88"));
        ASSERT_EQ(symlink(path.c_str(), (ProcessedFolder() + "/INV88/" + name).c_str()), 0);
    }
    std::string page;
    ASSERT_TRUE(ReadWholeFile(path, page));
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    // No LINK_NEXT was sent, so the range is the first page alone.
    Send("SET_INVOICE_ID:INV88");
    Send("COMMIT_LINKS");
    // The host gets LINK_COMPLETE although the page stayed where it was. The page simply shows up
    // again in the reloaded list.
    EXPECT_EQ(Next(), "LINK_COMPLETE");
    Drain();
    EXPECT_FALSE(IsSymbolicLink(path));
    std::string after;
    EXPECT_TRUE(ReadWholeFile(path, after));
    EXPECT_EQ(after, page);
    EXPECT_EQ(ScanNames(*m_dlg), (std::vector<std::string> {name, "2024-03-05 09-07-03-002.tif"}));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Linker, LinkerCommitOntoThePageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InvoiceFolderLinkedToThePagesFolder" : "LinkToThePage";
                         });

// The question names the page on screen; a commit from the host while it is open reloads the list.
TEST_F(LinkerTest, DeleteAnsweredAfterTheListChangedDeletesOnlyThePageAskedAbout)
{
    AddPages({"p001.tif", "p002.tif", "p003.tif", "p004.tif", "p005.tif", "p006.tif"});
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    Send("LINK_NEXT");
    Send("LINK_NEXT");  // range 0 .. 2: p003 on screen
    Next();
    Next();
    // Stands for a user who is slow to answer: the host commits p001 to p003 while the question
    // about p003 is open, and Yes comes only when three scans are left.
    SetBoxHandler([&](const std::string&, BoxIcon, BoxButtons, const std::string&) {
        Send("SET_INVOICE_ID:INV 1");
        Send("COMMIT_LINKS");
        PumpUntil([&] { return m_dlg->m_scans.size() == 3; }, 60000);
        return IDYES;
    });
    m_dlg->m_btnDelete->click();
    // Takes the handler out again, so that a box opened while Drain pumps events would not commit
    // a second time.
    SetBoxHandler({});
    Drain();
    EXPECT_EQ(FilesIn(ProcessedFolder() + "/INV 1"), (std::vector<std::string> {"p001.tif", "p002.tif", "p003.tif"}));
    // p003 was row 2, and after the reload row 2 is p006. Deleting by row instead of by page would
    // have taken the wrong file.
    EXPECT_EQ(FilesIn(UnprocessedFolder()), (std::vector<std::string> {"p004.tif", "p005.tif", "p006.tif"}));
    EXPECT_TRUE(FilesIn(UnprocessedFolder() + "/Deleted").empty());
    EXPECT_EQ(ScanNames(*m_dlg), (std::vector<std::string> {"p004.tif", "p005.tif", "p006.tif"}));
}

TEST_F(LinkerTest, DeleteAnsweredAfterAReloadStillDeletesThatPage)
{
    AddPages({"p001.tif", "p002.tif", "p003.tif"});
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    Send("LINK_NEXT");  // range 0 .. 1: p002 on screen
    Next();
    SetBoxHandler([&](const std::string&, BoxIcon, BoxButtons, const std::string&) {
        Send("SET_SUPPLIER:42");  // the same pages again, the range back at p001
        // Current() was 2 with p002 on screen, so a value of 1 shows that the reload has happened
        // before Yes is returned.
        PumpUntil([&] { return m_dlg->m_link.Current() == 1; }, 60000);
        return IDYES;
    });
    m_dlg->m_btnDelete->click();
    SetBoxHandler({});
    Drain();
    // The page on screen is now p001, but the question was about p002, so p002 goes.
    EXPECT_EQ(FilesIn(UnprocessedFolder() + "/Deleted"), std::vector<std::string> {"p002.tif"});
    EXPECT_EQ(ScanNames(*m_dlg), (std::vector<std::string> {"p001.tif", "p003.tif"}));
}

TEST_F(LinkerTest, DeleteAnsweredNoChangesNothing)
{
    AddPages({"p1.tif", "p2.tif"});
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Drain();
    m_boxes.SetAnswer(IDNO);
    m_dlg->m_btnDelete->click();
    EXPECT_EQ(FilesIn(UnprocessedFolder()), (std::vector<std::string> {"p1.tif", "p2.tif"}));
    EXPECT_TRUE(FilesIn(UnprocessedFolder() + "/Deleted").empty());
}

TEST_F(LinkerTest, AClashingPageStaysUnprocessedAndAnIdIsNeededAgain)
{
    AddPages({"2024-03-05 09-07-03-001.tif", "2024-03-05 09-07-03-002.tif"});
    QDir().mkpath(QString::fromStdString(ProcessedFolder() + "/INV 7"));
    // Another page already has this name in the invoice folder. The commit must not overwrite it,
    // so only page 001 can move.
    WriteTestPage(ProcessedFolder() + "/INV 7/2024-03-05 09-07-03-002.tif", 10, 10);
    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    Send("LINK_NEXT");
    Next();
    Send("SET_INVOICE_ID:INV 7");
    Send("COMMIT_LINKS");
    EXPECT_EQ(Next(), "LINK_COMPLETE");
    Drain();
    EXPECT_EQ(FilesIn(UnprocessedFolder()), std::vector<std::string> {"2024-03-05 09-07-03-002.tif"});
    EXPECT_EQ(m_dlg->m_scans.size(), 1u);

    // The first commit cleared the id even though one page stayed behind. A second commit without
    // a new id ends in a box and sends nothing to the host.
    Send("COMMIT_LINKS");
    EXPECT_TRUE(Drain(300).empty());
    EXPECT_EQ(m_boxes.Texts().back(), "No Invoice ID to link documents to");
    EXPECT_EQ(FilesIn(UnprocessedFolder()), std::vector<std::string> {"2024-03-05 09-07-03-002.tif"});
}

// A store on another disk: supplier folders that are links to folders are the supplier's folders.
TEST_F(LinkerTest, SupplierFoldersReachedThroughALinkAreUsed)
{
    QTemporaryDir disk;
    const std::string scans = disk.path().toStdString() + "/scans";
    const std::string linked = disk.path().toStdString() + "/linked";
    QDir().mkpath(QString::fromStdString(scans));
    QDir().mkpath(QString::fromStdString(linked));
    for (const char* name : {"2024-03-05 09-07-03-001.tif", "2024-03-05 09-07-03-002.tif"})
        WriteTestPage(scans + "/" + name);
    // Only the parent folders are made. AddPages would create a real supplier folder at the place
    // where the link has to go.
    QDir().mkpath(QString::fromStdString(m_app->GetUnprocessedDir()));
    QDir().mkpath(QString::fromStdString(m_app->GetProcessedDir()));
    ASSERT_EQ(symlink(scans.c_str(), UnprocessedFolder().c_str()), 0);
    ASSERT_EQ(symlink(linked.c_str(), ProcessedFolder().c_str()), 0);

    OpenLinker();
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    ASSERT_EQ(m_dlg->m_scans.size(), 2u);
    Send("SET_INVOICE_ID:INV 9");
    Send("COMMIT_LINKS");
    EXPECT_EQ(Next(), "LINK_COMPLETE");
    Drain();
    // The page went into the linked folder; no second supplier folder beside the link.
    EXPECT_EQ(FilesIn(linked + "/INV 9"), std::vector<std::string> {"2024-03-05 09-07-03-001.tif"});
    // The link must stay the only entry. A lookup that skipped links would have made a second
    // folder for the supplier next to it.
    EXPECT_EQ(QDir(QString::fromStdString(m_app->GetProcessedDir())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList {QString::fromStdString(SupplierFolderName())});
    EXPECT_EQ(FilesIn(scans), std::vector<std::string> {"2024-03-05 09-07-03-002.tif"});
}

TEST_F(LinkerTest, TheDialogLooksRight)
{
    AddPages({"2024-03-05 09-07-03-001.tif", "2024-03-05 09-07-03-002.tif"});
    OpenLinker();
    // A normal window of fixed size keeps the saved picture comparable from run to run.
    m_dlg->showNormal();
    m_dlg->resize(900, 900);
    ConnectHost();
    Send("SET_SUPPLIER:42");
    Until("CONTROL_STATE");
    Drain();
    // The controls for choosing a supplier, committing and finishing are hidden, as the host does
    // these things by command. Delete stays with the user.
    EXPECT_FALSE(m_dlg->m_cbSupplier->isVisible());
    EXPECT_FALSE(m_dlg->m_btnCommitLinks->isVisible());
    EXPECT_FALSE(m_dlg->m_btnDone->isVisible());
    EXPECT_TRUE(m_dlg->m_btnDelete->isVisible());
    const QImage shot = m_dlg->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is for a person to look at. The test itself checks only that the grab gave an
    // image.
    shot.save(QCoreApplication::applicationDirPath() + "/linker_dialog.png");
}

TEST_F(LinkerTest, OnlyEscapeAndTheHostEndTheDialogInHostMode)
{
    OpenLinker();
    EXPECT_FALSE(m_dlg->windowFlags() & Qt::WindowCloseButtonHint);
    // Has to come before the Enter key below, which ends host mode: the refusal to close is
    // checked while m_bHostMode is still set.
    m_dlg->close();
    EXPECT_TRUE(m_dlg->isVisible());

    QTest::keyClick(m_dlg.get(), Qt::Key_Return);
    EXPECT_TRUE(m_dlg->isVisible());  // Enter moves the focus and leaves host mode
    EXPECT_FALSE(m_app->m_bHostMode);

    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
}
