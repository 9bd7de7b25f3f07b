/*
 * Checks how linked pages are filed under an invoice and how a scan is deleted with a backup, on
 * real files in a temporary program folder. The fixture writes pages with known bytes into one
 * supplier's Unprocessed folder; a test then calls the code and looks at what stands on disk
 * afterwards. Commit tests first get their target from MakeInvoiceFolder and hand its path to
 * CommitLinkedPages. Deletion tests prepare the Deleted folder beside the page, at times with
 * FullDisk or Immutable to force an error from the kernel. The common rule is that a page may
 * leave its place only when its bytes are kept elsewhere.
 */
#include "linker/LinkCommit.h"
#include "linker/ScanDeletion.h"

#include "app/CScannerApp.h"
#include "LocalTime.h"
#include "store/DocumentStore.h"
#include "suppliers/Supplier.h"

#include "FullDisk.h"
#include "Immutable.h"
#include "TempProgramFolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

namespace {
// The comma and the full stop in the name do not appear in the folder names the tests expect, so
// this supplier also covers the cleaning of names.
Supplier Acme()
{
    Supplier s;
    s.NAID = 42;
    s.NABusName = "Acme Sons, Ltd.";
    return s;
}

// A fixed noon on 10 June 2024, passed in as the current time so that due dates do not depend on
// the day the tests run.
std::time_t June10()
{
    return MakeLocalTime(2024, 6, 10, 12);
}

// Gives each test a fresh program folder and an app whose folders are set from it. Tests that
// change the user folder or add a second program folder must call InitFolders() again before the
// app follows.
class LinkCommitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.InitFolders();
        m_folder.MakeFolder("Scanned Documents/Unprocessed/42-Acme Sons Ltd");
    }
    // A page in the supplier's Unprocessed folder holding its own name; its full path.
    std::string AddPage(const std::string& name)
    {
        // The bytes carry the file name, so a later read tells which page ended up under a name,
        // and a clashing file with other bytes stands out.
        const std::string relative = kUnprocessed + name;
        m_folder.WriteFile(relative, "page " + name);
        return m_folder.PathOf(relative);
    }

    // Relative to the program folder and ending in a slash, so a file name can be appended
    // directly. InvoiceFolder::path comes without that slash.
    static inline const std::string kUnprocessed = "Scanned Documents/Unprocessed/42-Acme Sons Ltd/";
    static inline const std::string kInvoice = "Scanned Documents/Processed/42-Acme Sons Ltd/INV 1001/";
    // Declared before m_app, so it is built first and destroyed last, and the app does not outlive
    // its folder.
    TempProgramFolder m_folder;
    CScannerApp m_app;
};

}

// On success missing is empty and path is the full path of the new folder. The Processed level and
// the supplier's folder do not exist beforehand, so the one call has to make three levels.
TEST_F(LinkCommitTest, MakesTheSupplierAndInvoiceFoldersUnderProcessed)
{
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 1001");
    EXPECT_TRUE(folder.missing.empty());
    EXPECT_EQ(folder.path, m_folder.PathOf("Scanned Documents/Processed/42-Acme Sons Ltd/INV 1001"));
    EXPECT_TRUE(m_folder.Exists(kInvoice));
}

TEST_F(LinkCommitTest, UsesTheSuppliersExistingFolderWhateverItsName)
{
    // The old folder shares just the leading 42- with the name this supplier would get. The
    // invoice folder must go inside it, and no second folder for the same supplier may appear.
    m_folder.MakeFolder("Scanned Documents/Processed/42-Old Name");
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 7");
    EXPECT_EQ(folder.path, m_folder.PathOf("Scanned Documents/Processed/42-Old Name/INV 7"));
    EXPECT_FALSE(m_folder.Exists("Scanned Documents/Processed/42-Acme Sons Ltd"));
}

TEST_F(LinkCommitTest, UserSubFolderComesBetweenTheStoreAndProcessed)
{
    m_app.m_strUserFolder = "Mary";
    // SetUp already ran InitFolders() without a user folder, so it has to run again for the new
    // value to enter the paths.
    m_app.InitFolders();
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 2");
    EXPECT_EQ(folder.path, m_folder.PathOf("Scanned Documents/Mary/Processed/42-Acme Sons Ltd/INV 2"));
}

TEST_F(LinkCommitTest, FolderThatCannotBeMadeIsNamedWithItsBox)
{
    // A plain file blocks the Processed level. The folder reported is the supplier's one below it,
    // the first that could not be made, and not the invoice folder the caller asked for.
    m_folder.WriteFile("Scanned Documents/Processed", "a file where the folder belongs");
    InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 3");
    EXPECT_TRUE(folder.path.empty());
    EXPECT_EQ(folder.missing, m_folder.PathOf("Scanned Documents/Processed/42-Acme Sons Ltd"));
    EXPECT_EQ(folder.icon, BoxIcon::Exclamation);

    // 300 characters are more than the 255 bytes Linux file systems commonly allow for one name.
    // The different number keeps the supplier apart from any folder that starts with 42-.
    Supplier longName = Acme();
    longName.NAID = 43;
    longName.NABusName = std::string(300, 'x');
    // The first program folder is still blocked by the file above. InitFolders() after this line
    // turns the app to the new one, where Processed can be made.
    TempProgramFolder other;
    m_app.InitFolders();
    folder = MakeInvoiceFolder(m_app, longName, "INV 3");
    EXPECT_EQ(folder.missing, other.PathOf("Scanned Documents/Processed/43-" + std::string(300, 'x')));
    EXPECT_EQ(folder.icon, BoxIcon::Exclamation);

    // Here the supplier's folder can be made and only the last level is too long, so the full
    // invoice path is reported.
    folder = MakeInvoiceFolder(m_app, Acme(), std::string(300, 'y'));
    EXPECT_EQ(folder.missing, other.PathOf("Scanned Documents/Processed/42-Acme Sons Ltd/" + std::string(300, 'y')));
    EXPECT_EQ(folder.icon, BoxIcon::Exclamation);
}

TEST_F(LinkCommitTest, StoreFolderThatCannotBeMadeGetsAPlainBox)
{
    TempProgramFolder other;
    // The file now stands one level higher than in the test before, so Processed itself is what
    // cannot be made. That case has the plain icon and its own message text, while a failure
    // further down has the exclamation mark.
    other.WriteFile("Scanned Documents", "not a folder");
    m_app.InitFolders();
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 4");
    EXPECT_EQ(folder.missing, other.PathOf("Scanned Documents/Processed"));
    EXPECT_EQ(folder.icon, BoxIcon::Plain);
    EXPECT_EQ(FolderMissingMessage(folder.missing),
              other.PathOf("Scanned Documents/Processed") + " does not exist. Cannot link scans to invoice");
}

// With the first flag true and the second false, pages are moved and no due date is worked out.
// Three pages are passed in: 001 and 003 move, 002 meets a file of its name. The count is still 3,
// and both files called 002 keep their bytes, each in its own folder.
TEST_F(LinkCommitTest, CommitMovesTheLinkedPagesAndKeepsAClashingOne)
{
    const std::vector<std::string> pages{AddPage("2024-05-03 10-00-00-001.tif"),
                                         AddPage("2024-05-03 10-00-00-002.tif"),
                                         AddPage("2024-05-03 10-00-00-003.tif")};
    AddPage("2024-05-03 10-00-00-004.tif");  // not linked
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 1001");
    // Written after the folder was made, so that the clash is with a file already in the invoice
    // folder and not with the making of the folder.
    m_folder.WriteFile(kInvoice + "2024-05-03 10-00-00-002.tif", "already filed");

    const CommitOutcome outcome = CommitLinkedPages(pages, folder.path, true, false, June10());
    EXPECT_EQ(outcome.linked, 3) << "the clashing page counts as linked";
    EXPECT_TRUE(outcome.dueDate.empty());
    EXPECT_EQ(m_folder.ReadFile(kInvoice + "2024-05-03 10-00-00-001.tif"), "page 2024-05-03 10-00-00-001.tif");
    EXPECT_EQ(m_folder.ReadFile(kInvoice + "2024-05-03 10-00-00-003.tif"), "page 2024-05-03 10-00-00-003.tif");
    EXPECT_EQ(m_folder.ReadFile(kInvoice + "2024-05-03 10-00-00-002.tif"), "already filed");
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "2024-05-03 10-00-00-002.tif"), "page 2024-05-03 10-00-00-002.tif");
    EXPECT_FALSE(m_folder.Exists(kUnprocessed + "2024-05-03 10-00-00-001.tif"));
    EXPECT_TRUE(m_folder.Exists(kUnprocessed + "2024-05-03 10-00-00-004.tif"));
}

// What stands under a linked page's name in the invoice folder, or what the invoice folder is.
enum class SelfTarget { LinkToThePage, HardLinkToThePage, InvoiceFolderLinkedToThePagesFolder };

// In each case the target name leads back to the page being filed. Code that took the equal bytes
// for a filed copy and removed the page would leave a dangling link in the first case and no page
// at all in the third.
class CommitOntoThePageTest : public LinkCommitTest, public ::testing::WithParamInterface<SelfTarget> {};

TEST_P(CommitOntoThePageTest, LeavesThePageWhereItIs)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    const std::string target = m_folder.PathOf(kInvoice + "2024-05-03 10-00-00-001.tif");
    // Make only the supplier's level here. In the linked-folder case symlink() has to create the
    // invoice folder's name itself and fails if that name exists.
    m_folder.MakeFolder("Scanned Documents/Processed/42-Acme Sons Ltd");
    if (GetParam() == SelfTarget::InvoiceFolderLinkedToThePagesFolder) {
        ASSERT_EQ(symlink(FolderOf(page).c_str(), FolderOf(target).c_str()), 0);
    } else {
        m_folder.MakeFolder(kInvoice);
        ASSERT_EQ(GetParam() == SelfTarget::LinkToThePage ? symlink(page.c_str(), target.c_str())
                                                          : link(page.c_str(), target.c_str()),
                  0);
    }
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 1001");
    // MakeInvoiceFolder must accept what stands there, even a link to a folder, and return the
    // path by its own name instead of the link's destination.
    ASSERT_EQ(folder.path, FolderOf(target));

    // The page counts as linked though it does not move, as a clashing page does.
    EXPECT_EQ(CommitLinkedPages({page}, folder.path, true, false, June10()).linked, 1);
    struct stat st {};
    // lstat() does not follow links, so this proves that the page is still a regular file and was
    // not replaced by the link that pointed to it.
    ASSERT_EQ(lstat(page.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "2024-05-03 10-00-00-001.tif"), "page 2024-05-03 10-00-00-001.tif");
}

// The generator's strings become part of the test names, where GoogleTest allows no spaces or
// punctuation, so the enumerators are spelled out.
INSTANTIATE_TEST_SUITE_P(Linker, CommitOntoThePageTest,
                         ::testing::Values(SelfTarget::LinkToThePage, SelfTarget::HardLinkToThePage,
                                           SelfTarget::InvoiceFolderLinkedToThePagesFolder),
                         [](const ::testing::TestParamInfo<SelfTarget>& info) {
                             switch (info.param) {
                             case SelfTarget::LinkToThePage: return "LinkToThePage";
                             case SelfTarget::HardLinkToThePage: return "HardLinkToThePage";
                             case SelfTarget::InvoiceFolderLinkedToThePagesFolder:
                                 return "InvoiceFolderLinkedToThePagesFolder";
                             }
                             return "";
                         });

// With the flags the other way round nothing moves and the due date is filled in. The second page,
// of 3 May 2024, decides it, written as day, month and year: 03052024. So the first page in the
// list does not settle the date, and neither does the June time passed in.
TEST_F(LinkCommitTest, PreCommitMovesNothingAndGivesTheDueDate)
{
    const std::vector<std::string> pages{AddPage("2024-05-17 10-00-00-001.tif"), AddPage("2024-05-03 10-00-00-001.tif")};
    const CommitOutcome outcome =
        CommitLinkedPages(pages, m_folder.PathOf("Scanned Documents"), false, true, June10());
    EXPECT_EQ(outcome.linked, 2);
    EXPECT_EQ(outcome.dueDate, "03052024");
    EXPECT_TRUE(m_folder.Exists(kUnprocessed + "2024-05-17 10-00-00-001.tif"));
    EXPECT_FALSE(m_folder.Exists("Scanned Documents/Processed")) << "a pre-commit makes no folder";
}

// The first page has a usable date, yet no due date is given once an impossible one turns up. The
// page named is the one with month 14, although 31 February comes before it in the list. No target
// folder is needed, as a pre-commit does not move files.
TEST_F(LinkCommitTest, PreCommitOverAnImpossibleDateIsAbandoned)
{
    const std::vector<std::string> pages{AddPage("2024-05-17 x.tif"), AddPage("2024-02-31 x.tif"),
                                         AddPage("2024-14-01 x.tif")};
    const CommitOutcome outcome = CommitLinkedPages(pages, {}, false, true, June10());
    EXPECT_TRUE(outcome.dueDate.empty());
    EXPECT_EQ(outcome.impossibleName, "2024-14-01 x.tif");
}

// An empty path and one ending in a slash have no last part to file, so the count stays 0. With no
// page to take a date from, the due date falls back to the time passed in, 10 June 2024, or
// 10062024.
TEST_F(LinkCommitTest, PathsWithoutAFileNameAreNotCounted)
{
    const CommitOutcome outcome = CommitLinkedPages({"", m_folder.PathOf("x/")}, m_folder.Path(), true, true, June10());
    EXPECT_EQ(outcome.linked, 0);
    EXPECT_EQ(outcome.dueDate, "10062024");
}

// Must match what AddPage writes for this name: the deletion tests compare backups with it byte
// for byte.
static const std::string kPageBytes = "page 2024-05-03 10-00-00-001.tif";

// What DELETE finds in the supplier's Deleted folder, and what it leaves there.
struct DeleteCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> before;  // file names and bytes in Deleted
    // In the order DeletedFiles() returns, by name. A numbered copy comes before the plain name
    // because the space in " (2).tif" sorts before the dot in ".tif".
    std::vector<std::pair<std::string, std::string>> after;

    // Lets GoogleTest print the case's name in a failure instead of the raw bytes of the struct.
    friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }
};

class DeleteBackupTest : public LinkCommitTest, public ::testing::WithParamInterface<DeleteCase> {
protected:
    static inline const std::string kPage = "2024-05-03 10-00-00-001.tif";

    // Reads the Deleted folder as sorted pairs of name and bytes, so one comparison covers
    // missing, changed and surplus files. Hidden files are listed too, so a temporary file left
    // behind under a dot name would also fail the test.
    std::vector<std::pair<std::string, std::string>> DeletedFiles() const
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const QString& name : QDir(QString::fromStdString(m_folder.PathOf(kUnprocessed + "Deleted")))
                                       .entryList(QDir::Files | QDir::Hidden, QDir::Name))
            files.emplace_back(name.toStdString(), m_folder.ReadFile(kUnprocessed + "Deleted/" + name.toStdString()));
        return files;
    }
};

TEST_P(DeleteBackupTest, ThePageGoesOnlyWithItsBytesInDeleted)
{
    const std::string page = AddPage(kPage);
    // With nothing to put in it the folder is left out, so the first case also checks that the
    // deletion makes it.
    if (!GetParam().before.empty())
        m_folder.MakeFolder(kUnprocessed + "Deleted");
    for (const auto& [name, bytes] : GetParam().before)
        m_folder.WriteFile(kUnprocessed + "Deleted/" + name, bytes);

    const ScanDeletionOutcome outcome = DeleteScanWithBackup(page);
    EXPECT_TRUE(outcome.deleted);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_FALSE(m_folder.Exists(kUnprocessed + kPage));
    EXPECT_EQ(DeletedFiles(), GetParam().after);
}

// A copy takes the page's own name if it is free, otherwise the first free number from 2 up. With
// "older copy" under the plain name it becomes (2); with "second" under (2) as well it becomes
// (3). A file with the page's bytes, under the plain name or a number, already serves as the copy,
// so those cases end with the files they began with.
INSTANTIATE_TEST_SUITE_P(
    Linker, DeleteBackupTest,
    ::testing::Values(
        DeleteCase {"NoDeletedFolderYet", {}, {{"2024-05-03 10-00-00-001.tif", kPageBytes}}},
        DeleteCase {"TheSameBytesUnderItsNameAreTheCopy",
                    {{"2024-05-03 10-00-00-001.tif", kPageBytes}},
                    {{"2024-05-03 10-00-00-001.tif", kPageBytes}}},
        DeleteCase {"AnotherFileOfItsNameStays",
                    {{"2024-05-03 10-00-00-001.tif", "older copy"}},
                    {{"2024-05-03 10-00-00-001 (2).tif", kPageBytes}, {"2024-05-03 10-00-00-001.tif", "older copy"}}},
        DeleteCase {"TheNextFreeNumberIsTaken",
                    {{"2024-05-03 10-00-00-001.tif", "older copy"}, {"2024-05-03 10-00-00-001 (2).tif", "second"}},
                    {{"2024-05-03 10-00-00-001 (2).tif", "second"},
                     {"2024-05-03 10-00-00-001 (3).tif", kPageBytes},
                     {"2024-05-03 10-00-00-001.tif", "older copy"}}},
        DeleteCase {"AnEarlierCopyUnderANumberCounts",
                    {{"2024-05-03 10-00-00-001.tif", "older copy"}, {"2024-05-03 10-00-00-001 (2).tif", kPageBytes}},
                    {{"2024-05-03 10-00-00-001 (2).tif", kPageBytes}, {"2024-05-03 10-00-00-001.tif", "older copy"}}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// Read through the link, the bytes equal the page's, but they would be gone with the page. So the
// link may not count as a backup, and a real copy has to appear under (2). It is read after the
// deletion, when the link leads nowhere.
TEST_F(LinkCommitTest, ALinkToThePageInDeletedIsNoCopy)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    m_folder.MakeFolder(kUnprocessed + "Deleted");
    ASSERT_EQ(symlink("../2024-05-03 10-00-00-001.tif",
                      m_folder.PathOf(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif").c_str()),
              0);
    EXPECT_TRUE(DeleteScanWithBackup(page).deleted);
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001 (2).tif"), kPageBytes);
}

// A hard link is the same file as the page, so equal bytes prove no second copy. The name is
// taken, and the separate copy goes to (2).
TEST_F(LinkCommitTest, ThePageItselfUnderAnotherNameInDeletedIsNoCopy)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    m_folder.MakeFolder(kUnprocessed + "Deleted");
    ASSERT_EQ(link(page.c_str(), m_folder.PathOf(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif").c_str()), 0);
    EXPECT_TRUE(DeleteScanWithBackup(page).deleted);
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001 (2).tif"), kPageBytes);
}

// A Deleted folder that is the page's own folder, reached through a link.
class OwnFolderDeleteTest : public LinkCommitTest, public ::testing::WithParamInterface<bool> {
protected:
    // A relative target is resolved from the folder that holds the link, so "." means the page's
    // own folder, just as the absolute path does. A check that compared path strings would have to
    // treat the two differently.
    std::string LinkTarget() const
    {
        return GetParam() ? m_folder.PathOf("Scanned Documents/Unprocessed/42-Acme Sons Ltd") : ".";
    }
};

// A copy written into this Deleted folder would land beside the page, and the page's own name
// there is the page itself. The deletion has to be refused with that reason.
TEST_P(OwnFolderDeleteTest, KeepsThePageAndSaysWhy)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    ASSERT_EQ(symlink(LinkTarget().c_str(), m_folder.PathOf(kUnprocessed + "Deleted").c_str()), 0);
    const ScanDeletionOutcome outcome = DeleteScanWithBackup(page);
    EXPECT_FALSE(outcome.deleted);
    EXPECT_EQ(outcome.failure, "The scan 2024-05-03 10-00-00-001.tif was not deleted: no copy of it could be made in "
                                   + m_folder.PathOf(kUnprocessed + "Deleted")
                                   + " (it is the scan's own folder under another name).");
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "2024-05-03 10-00-00-001.tif"), kPageBytes);
    // The listing shows that no numbered copy was left beside the page. The Deleted link is not in
    // it, as it leads to a folder and only files are asked for.
    EXPECT_EQ(QDir(QString::fromStdString(m_folder.PathOf(kUnprocessed))).entryList(QDir::Files | QDir::Hidden),
              QStringList {"2024-05-03 10-00-00-001.tif"});
}

INSTANTIATE_TEST_SUITE_P(Linker, OwnFolderDeleteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AbsoluteLink" : "LinkToDot";
                         });

// A missing page is reported as a failed deletion, with the system's reason, and not as a failed
// copy. The attempt must not leave a new Deleted folder behind.
TEST_F(LinkCommitTest, APageGoneFromDiskIsNamedWithItsReason)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    ASSERT_EQ(unlink(page.c_str()), 0);
    const ScanDeletionOutcome outcome = DeleteScanWithBackup(page);
    EXPECT_FALSE(outcome.deleted);
    EXPECT_EQ(outcome.failure, "Error deleting scan 2024-05-03 10-00-00-001.tif in "
                                   + m_folder.PathOf("Scanned Documents/Unprocessed/42-Acme Sons Ltd")
                                   + " (No such file or directory).");
    EXPECT_FALSE(m_folder.Exists(kUnprocessed + "Deleted"));
}

// A plain file in the place of the Deleted folder makes every copy fail with "Not a directory".
// Page and file must both keep their bytes: the obstacle may not be removed to make room.
TEST_F(LinkCommitTest, WithoutACopyThePageStaysAndTheReasonIsGiven)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    m_folder.WriteFile(kUnprocessed + "Deleted", "a file where the folder belongs");
    const ScanDeletionOutcome outcome = DeleteScanWithBackup(page);
    EXPECT_FALSE(outcome.deleted);
    EXPECT_EQ(outcome.failure, "The scan 2024-05-03 10-00-00-001.tif was not deleted: no copy of it could be made in "
                                   + m_folder.PathOf(kUnprocessed + "Deleted") + " (Not a directory).");
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "2024-05-03 10-00-00-001.tif"), "page 2024-05-03 10-00-00-001.tif");
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "Deleted"), "a file where the folder belongs");
}

TEST_F(LinkCommitTest, ADeletedFolderThatTakesNoFileKeepsThePage)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    m_folder.MakeFolder(kUnprocessed + "Deleted");
    // Permission bits would not stop root, but the immutable flag does, with "Operation not
    // permitted". The object is destroyed at the end of the test, before the fixture's folder, so
    // the flag is off by then.
    Immutable closed(m_folder.PathOf(kUnprocessed + "Deleted"));
    if (!closed.IsSet())
        GTEST_SKIP() << "this file system cannot close a folder to writing";
    const ScanDeletionOutcome outcome = DeleteScanWithBackup(page);
    EXPECT_FALSE(outcome.deleted);
    EXPECT_NE(outcome.failure.find("(Operation not permitted)."), std::string::npos) << outcome.failure;
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "2024-05-03 10-00-00-001.tif"), "page 2024-05-03 10-00-00-001.tif");
}

TEST_F(LinkCommitTest, OnAFullDiskThePageStays)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    m_folder.MakeFolder(kUnprocessed + "Deleted");
    {
        // The mount covers Deleted for this thread only, so both the deletion and the listing of
        // the folder must run here, while the object lives.
        FullDisk disk(m_folder.PathOf(kUnprocessed + "Deleted"));
        if (!disk.IsFull())
            GTEST_SKIP() << "no full disk to try: " << disk.WhyNot();
        const ScanDeletionOutcome outcome = DeleteScanWithBackup(page);
        EXPECT_FALSE(outcome.deleted);
        EXPECT_NE(outcome.failure.find("(No space left on device)."), std::string::npos) << outcome.failure;
        // Only the file that fills the disk may be there: an empty or partly written copy has to
        // be taken away again.
        EXPECT_EQ(QDir(QString::fromStdString(m_folder.PathOf(kUnprocessed + "Deleted")))
                      .entryList(QDir::Files | QDir::Hidden),
                  QStringList {"filler"});
    }
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "2024-05-03 10-00-00-001.tif"), "page 2024-05-03 10-00-00-001.tif");
}

// An immutable page can be read and copied but not removed, so the deletion fails after its backup
// step. Three attempts check what happens to the copy: one made by the attempt goes away, one that
// was there before stays.
TEST_F(LinkCommitTest, FailedDeleteTakesBackOnlyItsOwnCopy)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    {
        Immutable pinned(page);
        if (!pinned.IsSet())
            GTEST_SKIP() << "this file system cannot pin a file";
        const std::string notPermitted = "Error deleting scan 2024-05-03 10-00-00-001.tif in "
                                         + m_folder.PathOf("Scanned Documents/Unprocessed/42-Acme Sons Ltd")
                                         + " (Operation not permitted).";
        EXPECT_EQ(DeleteScanWithBackup(page).failure, notPermitted);
        EXPECT_FALSE(m_folder.Exists(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif"));

        // Now the plain name is taken by other bytes, so the attempt's own copy would be called
        // (2). That one must be gone and the older file unchanged.
        m_folder.WriteFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif", "older copy");
        EXPECT_EQ(DeleteScanWithBackup(page).failure, notPermitted);
        EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif"), "older copy");
        EXPECT_FALSE(m_folder.Exists(kUnprocessed + "Deleted/2024-05-03 10-00-00-001 (2).tif"));

        // Now the earlier file has the page's bytes and serves as the backup. The failed attempt
        // did not make it and so must not remove it.
        m_folder.WriteFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif", "page 2024-05-03 10-00-00-001.tif");
        EXPECT_EQ(DeleteScanWithBackup(page).failure, notPermitted);
        EXPECT_TRUE(m_folder.Exists(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif"));
    }
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "2024-05-03 10-00-00-001.tif"), "page 2024-05-03 10-00-00-001.tif");
}
