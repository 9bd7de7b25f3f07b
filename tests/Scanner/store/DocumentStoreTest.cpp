/*
 * Checks how the scanned-document store names its folders and files and how it finds or creates
 * them on disk. The tests that need a disk own a temporary program folder and compare results with
 * paths built from it, while the naming tests work on plain strings. Supplier folders are looked
 * up by id and only created by name, so several expectations depend on which folders were made
 * earlier in the same test.
 */
#include "app/CScannerApp.h"
#include "store/DocumentStore.h"
#include "LocalTime.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {
// Sets just the two fields a supplier folder name is built from: the id in front of the dash and
// the name after it.
Supplier MakeSupplier(int32_t id, const std::string& name)
{
    Supplier s;
    s.NAID = id;
    s.NABusName = name;
    return s;
}

// Month, day, hour, minute and second are all single digits, so a missing leading zero would show
// in the stamp.
std::tm BatchTime()
{
    return MakeTm(2024, 3, 5, 9, 7, 3);
}
}

TEST(DocumentStore, FoldersWithAndWithoutAUserSubFolder)
{
    TempProgramFolder folder;
    const std::string store = folder.Path() + "/Scanned Documents";
    CScannerApp app;
    app.InitFolders();
    EXPECT_EQ(app.GetProcessedDir(), store + "/Processed");
    EXPECT_EQ(app.GetUnprocessedDir(), store + "/Unprocessed");
    EXPECT_EQ(app.GetBlanksDir(), store + "/Blanks");
    EXPECT_EQ(app.GetUserScanDir(), "");

    // InitFolders runs again after the name is set, which puts the user level between the store
    // and its subfolders.
    app.m_strUserFolder = "Anna";
    app.InitFolders();
    EXPECT_EQ(app.GetUnprocessedDir(), store + "/Anna/Unprocessed");
    EXPECT_EQ(app.GetUserScanDir(), store + "/Anna");
    // The temporary scan file stays at the top of the store even while a user subfolder is set.
    EXPECT_EQ(TempScanFilePath(), store + "/tmp.tif");
    EXPECT_FALSE(folder.Exists("Scanned Documents"));  // computed, never created
}

TEST(DocumentStore, PageAndBatchNames)
{
    const std::string stamp = MakeBatchTimeStamp(BatchTime());
    EXPECT_EQ(stamp, "2024-03-05 09-07-03");
    // Page numbers are padded to three digits, so 3 becomes 003. The 1000 below needs four and is
    // written in full, not cut.
    EXPECT_EQ(PageFilePath("U/42-OBrien  Sons Ltd", stamp, 3), "U/42-OBrien  Sons Ltd/2024-03-05 09-07-03-003.tif");
    EXPECT_EQ(PageFilePath("B/42-X", stamp, 1), "B/42-X/2024-03-05 09-07-03-001.tif");
    EXPECT_EQ(PageFilePath("U", stamp, 1000), "U/2024-03-05 09-07-03-1000.tif");
    EXPECT_EQ(BatchFilePattern(stamp), "2024-03-05 09-07-03-*.tif");
    EXPECT_EQ(DeletedCopyPath("U/42-X", "2024-03-05 09-07-03-003.tif"), "U/42-X/Deleted/2024-03-05 09-07-03-003.tif");
    // The copy number goes in front of the extension, and at the very end when the name has none,
    // as with "page".
    EXPECT_EQ(DeletedCopyPath("U/42-X", "2024-03-05 09-07-03-003.tif", 2),
              "U/42-X/Deleted/2024-03-05 09-07-03-003 (2).tif");
    EXPECT_EQ(DeletedCopyPath("U/42-X", "page", 12), "U/42-X/Deleted/page (12)");
    EXPECT_EQ(EmailCopyPath("P/42-X/INV 1001", "a.tif"), "P/42-X/INV 1001/Email/a.tif");
}

TEST(DocumentStore, InvoiceIdsMustBeOneFolderName)
{
    // Either kind of slash, an empty text or a name of dots alone is refused. Dots beside other
    // characters are fine, as are non-ASCII bytes.
    for (const char* bad : {"", "..\\..\\Temp", "../x", "a/b", "a\\b", "..", ".", "...."})
        EXPECT_FALSE(IsValidInvoiceId(bad)) << bad;
    for (const char* good : {"INV 1001", "1001", ".x", "a..b", "Cr\xe8me 7"})
        EXPECT_TRUE(IsValidInvoiceId(good)) << good;
}

TEST(DocumentStore, SupplierFoldersAreFoundByIdAndCreatedByName)
{
    TempProgramFolder folder;
    const std::string parent = folder.Path();
    // Starts with the same digits as id 42, but the id has to be followed directly by the dash to
    // match.
    folder.MakeFolder("420-X");
    EXPECT_EQ(FindSupplierFolder(parent, 42), "");

    // The apostrophe, ampersand and full stop drop out of the folder name. The blanks on both
    // sides of the ampersand stay, which leaves two in a row.
    const Supplier obrien = MakeSupplier(42, "O'Brien & Sons Ltd.");
    EXPECT_EQ(FindOrCreateSupplierFolder(parent, obrien), parent + "/42-OBrien  Sons Ltd");
    EXPECT_TRUE(folder.Exists("42-OBrien  Sons Ltd"));

    folder.MakeFolder("42-Old Name");  // sorts first: the supplier keeps an older folder
    EXPECT_EQ(FindOrCreateSupplierFolder(parent, obrien), parent + "/42-OBrien  Sons Ltd");
    // Now this one sorts ahead of the folder created above, and the lookup returns it although its
    // name part differs: only the id decides.
    folder.MakeFolder("42-A Older Name");
    EXPECT_EQ(FindSupplierFolder(parent, 42), parent + "/42-A Older Name");

    const Supplier accounts = MakeSupplier(-1, "Zelvo Accounts");
    EXPECT_EQ(FindOrCreateSupplierFolder(parent, accounts), parent + "/-1-Zelvo Accounts");
    // A missing parent is not created on the way; the empty path reports the failure.
    EXPECT_EQ(FindOrCreateSupplierFolder(parent + "/missing", accounts), "");
}

TEST(DocumentStore, FirstMatchOnlyIsUsedWhenItIsAFolder)
{
    TempProgramFolder folder;
    // The file sorts before the folder. The first-match lookup stops at it and finds nothing,
    // while the full lookup goes on to the folder.
    folder.WriteFile("42-A file", "x");
    folder.MakeFolder("42-B folder");
    EXPECT_EQ(FindSupplierFolderFirstMatch(folder.Path(), 42), "");
    EXPECT_EQ(FindSupplierFolder(folder.Path(), 42), folder.Path() + "/42-B folder");
}

TEST(DocumentStore, PagesAreTifFilesDirectlyInsideTheFolder)
{
    TempProgramFolder folder;
    // The extension matches in either case but must be exactly tif, so c.tiff is left out. The
    // result is sorted by name, not in the order written here.
    for (const char* name : {"b-002.tif", "a-001.TIF", "c.tiff", "notes.txt"})
        folder.WriteFile(name, "x");
    folder.MakeFolder("Deleted");
    folder.WriteFile("Deleted/z.tif", "x");
    folder.MakeFolder("folder.tif");
    EXPECT_EQ(ListPageFiles(folder.Path()), (std::vector<std::string> {"a-001.TIF", "b-002.tif"}));
}

TEST(DocumentStore, CreateFoldersReportsTheFirstMissingOne)
{
    TempProgramFolder folder;
    const std::string docs = folder.Path() + "/Scanned Documents";
    EXPECT_EQ(CreateFolders({docs, docs + "/Unprocessed", docs + "/Blanks"}), "");
    EXPECT_TRUE(folder.Exists("Scanned Documents/Blanks"));
    // One level is made at a time, so a/b fails for want of a, and the call stops before it tries
    // c.
    EXPECT_EQ(CreateFolders({docs + "/a/b", docs + "/c"}), docs + "/a/b");
    EXPECT_FALSE(folder.Exists("Scanned Documents/c"));
}

TEST(DocumentStore, StoreFoldersAreMadeDownThroughTheUserSubFolder)
{
    TempProgramFolder folder;
    CScannerApp app;
    app.InitFolders();
    EXPECT_EQ(CreateStoreFolders(app, app.GetProcessedDir()), "");
    EXPECT_TRUE(folder.Exists("Scanned Documents/Processed"));

    app.m_strUserFolder = "Anna";
    app.InitFolders();
    EXPECT_EQ(CreateStoreFolders(app, app.GetUnprocessedDir()), "");
    EXPECT_TRUE(folder.Exists("Scanned Documents/Anna/Unprocessed"));
    // This user's Blanks folder has not been made and is not made on the way, so the folder below
    // it fails and its own path comes back.
    EXPECT_EQ(CreateStoreFolders(app, app.GetBlanksDir() + "/x"), app.GetBlanksDir() + "/x");
}

TEST(DocumentStore, PathParts)
{
    EXPECT_EQ(FileNameOf("/a/b/2014-03-05 14-07-09-001.tif"), "2014-03-05 14-07-09-001.tif");
    EXPECT_EQ(FileNameOf("plain"), "plain");
    EXPECT_EQ(FolderOf("/a/b/c.tif"), "/a/b");
    EXPECT_EQ(FolderOf("plain"), "");
}
