#include "linker/LinkCommit.h"
#include "linker/ScanDeletion.h"

#include "app/CScannerApp.h"
#include "LocalTime.h"
#include "suppliers/Supplier.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

namespace {
Supplier Acme()
{
    Supplier s;
    s.NAID = 42;
    s.NABusName = "Acme Sons, Ltd.";
    return s;
}

std::time_t June10()
{
    return MakeLocalTime(2024, 6, 10, 12);
}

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
        const std::string relative = kUnprocessed + name;
        m_folder.WriteFile(relative, "page " + name);
        return m_folder.PathOf(relative);
    }

    static inline const std::string kUnprocessed = "Scanned Documents/Unprocessed/42-Acme Sons Ltd/";
    static inline const std::string kInvoice = "Scanned Documents/Processed/42-Acme Sons Ltd/INV 1001/";
    TempProgramFolder m_folder;
    CScannerApp m_app;
};

// Makes a file immutable while it lives, so that not even root can delete it.
class Immutable {
public:
    explicit Immutable(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        m_set = m_fd >= 0 && SetFlag(true);
    }
    ~Immutable()
    {
        if (m_set)
            SetFlag(false);
        if (m_fd >= 0)
            close(m_fd);
    }
    bool IsSet() const { return m_set; }

private:
    bool SetFlag(bool on)
    {
        int flags = 0;
        if (ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    int m_fd;
    bool m_set = false;
};
}

TEST_F(LinkCommitTest, MakesTheSupplierAndInvoiceFoldersUnderProcessed)
{
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 1001");
    EXPECT_TRUE(folder.missing.empty());
    EXPECT_EQ(folder.path, m_folder.PathOf("Scanned Documents/Processed/42-Acme Sons Ltd/INV 1001"));
    EXPECT_TRUE(m_folder.Exists(kInvoice));
}

TEST_F(LinkCommitTest, UsesTheSuppliersExistingFolderWhateverItsName)
{
    m_folder.MakeFolder("Scanned Documents/Processed/42-Old Name");
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 7");
    EXPECT_EQ(folder.path, m_folder.PathOf("Scanned Documents/Processed/42-Old Name/INV 7"));
    EXPECT_FALSE(m_folder.Exists("Scanned Documents/Processed/42-Acme Sons Ltd"));
}

TEST_F(LinkCommitTest, UserSubFolderComesBetweenTheStoreAndProcessed)
{
    m_app.m_strUserFolder = "Mary";
    m_app.InitFolders();
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 2");
    EXPECT_EQ(folder.path, m_folder.PathOf("Scanned Documents/Mary/Processed/42-Acme Sons Ltd/INV 2"));
}

TEST_F(LinkCommitTest, FolderThatCannotBeMadeIsNamedWithItsBox)
{
    m_folder.WriteFile("Scanned Documents/Processed", "a file where the folder belongs");
    InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 3");
    EXPECT_TRUE(folder.path.empty());
    EXPECT_EQ(folder.missing, m_folder.PathOf("Scanned Documents/Processed/42-Acme Sons Ltd"));
    EXPECT_EQ(folder.icon, BoxIcon::Exclamation);

    Supplier longName = Acme();
    longName.NAID = 43;
    longName.NABusName = std::string(300, 'x');
    TempProgramFolder other;
    m_app.InitFolders();
    folder = MakeInvoiceFolder(m_app, longName, "INV 3");
    EXPECT_EQ(folder.missing, other.PathOf("Scanned Documents/Processed/43-" + std::string(300, 'x')));
    EXPECT_EQ(folder.icon, BoxIcon::Exclamation);

    folder = MakeInvoiceFolder(m_app, Acme(), std::string(300, 'y'));
    EXPECT_EQ(folder.missing, other.PathOf("Scanned Documents/Processed/42-Acme Sons Ltd/" + std::string(300, 'y')));
    EXPECT_EQ(folder.icon, BoxIcon::Exclamation);
}

TEST_F(LinkCommitTest, StoreFolderThatCannotBeMadeGetsAPlainBox)
{
    TempProgramFolder other;
    other.WriteFile("Scanned Documents", "not a folder");
    m_app.InitFolders();
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 4");
    EXPECT_EQ(folder.missing, other.PathOf("Scanned Documents/Processed"));
    EXPECT_EQ(folder.icon, BoxIcon::Plain);
    EXPECT_EQ(FolderMissingMessage(folder.missing),
              other.PathOf("Scanned Documents/Processed") + " does not exist. Cannot link scans to invoice");
}

TEST_F(LinkCommitTest, CommitMovesTheLinkedPagesAndKeepsAClashingOne)
{
    const std::vector<std::string> pages{AddPage("2024-05-03 10-00-00-001.tif"),
                                         AddPage("2024-05-03 10-00-00-002.tif"),
                                         AddPage("2024-05-03 10-00-00-003.tif")};
    AddPage("2024-05-03 10-00-00-004.tif");  // not linked
    const InvoiceFolder folder = MakeInvoiceFolder(m_app, Acme(), "INV 1001");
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

TEST_F(LinkCommitTest, PreCommitOverAnImpossibleDateIsAbandoned)
{
    const std::vector<std::string> pages{AddPage("2024-05-17 x.tif"), AddPage("2024-02-31 x.tif"),
                                         AddPage("2024-14-01 x.tif")};
    const CommitOutcome outcome = CommitLinkedPages(pages, {}, false, true, June10());
    EXPECT_TRUE(outcome.dueDate.empty());
    EXPECT_EQ(outcome.impossibleName, "2024-14-01 x.tif");
}

TEST_F(LinkCommitTest, PathsWithoutAFileNameAreNotCounted)
{
    const CommitOutcome outcome = CommitLinkedPages({"", m_folder.PathOf("x/")}, m_folder.Path(), true, true, June10());
    EXPECT_EQ(outcome.linked, 0);
    EXPECT_EQ(outcome.dueDate, "10062024");
}

TEST_F(LinkCommitTest, DeleteKeepsABackupBesideThePage)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    EXPECT_TRUE(DeleteScanWithBackup(page));
    EXPECT_FALSE(m_folder.Exists(kUnprocessed + "2024-05-03 10-00-00-001.tif"));
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif"),
              "page 2024-05-03 10-00-00-001.tif");
}

TEST_F(LinkCommitTest, DeleteNeverReplacesAnOlderBackup)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    m_folder.MakeFolder(kUnprocessed + "Deleted");
    m_folder.WriteFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif", "older copy");
    EXPECT_TRUE(DeleteScanWithBackup(page));
    EXPECT_FALSE(m_folder.Exists(kUnprocessed + "2024-05-03 10-00-00-001.tif"));
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif"), "older copy");
}

TEST_F(LinkCommitTest, FailedDeleteTakesBackOnlyItsOwnCopy)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    {
        Immutable pinned(page);
        if (!pinned.IsSet())
            GTEST_SKIP() << "this file system cannot pin a file";
        EXPECT_FALSE(DeleteScanWithBackup(page));
        EXPECT_FALSE(m_folder.Exists(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif"));

        m_folder.WriteFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif", "older copy");
        EXPECT_FALSE(DeleteScanWithBackup(page));
        EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "Deleted/2024-05-03 10-00-00-001.tif"), "older copy");
    }
    EXPECT_EQ(m_folder.ReadFile(kUnprocessed + "2024-05-03 10-00-00-001.tif"), "page 2024-05-03 10-00-00-001.tif");
}

TEST_F(LinkCommitTest, DeleteWithoutAWayToBackUpStillDeletes)
{
    const std::string page = AddPage("2024-05-03 10-00-00-001.tif");
    m_folder.WriteFile(kUnprocessed + "Deleted", "a file where the folder belongs");
    EXPECT_TRUE(DeleteScanWithBackup(page));
    EXPECT_FALSE(m_folder.Exists(kUnprocessed + "2024-05-03 10-00-00-001.tif"));
}
