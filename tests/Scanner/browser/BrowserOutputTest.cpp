#include "BrowserFixture.h"

#include "CxImage.h"
#include "EventPump.h"
#include "browser/Watermark.h"
#include "store/FolderContents.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
const std::vector<std::string> kPages = {"2024-05-03 08-30-00-001.tif", "2024-05-03 08-30-00-002.tif",
                                         "2024-05-03 08-30-00-003.tif"};

CxImage LoadCopy(const std::string& path)
{
    CxImage copy;
    EXPECT_TRUE(copy.Load(path)) << path;
    return copy;
}
}

class BrowserOutputTest : public BrowserTest {
protected:
    void ShowInvoice()
    {
        AddInvoice("INV7", kPages);
        OpenBrowser();
        ConnectHost();
        SendAndWait("SET_INVOICE:12,INV7", [&] { return m_dlg->m_pageMap.size() == kPages.size(); });
    }
    std::string EmailFolder() const { return InvoiceFolder("INV7") + "/Email"; }
};

TEST_F(BrowserOutputTest, EmailCopiesKeepTheirFormatWithoutAWatermark)
{
    ShowInvoice();
    QTest::mouseClick(m_dlg->m_btnEmail, Qt::LeftButton);
    EXPECT_EQ(Next(), "EMAIL_SCANS:" + EmailFolder());
    EXPECT_EQ(m_dlg->m_strEmailFolder, EmailFolder());
    EXPECT_EQ(FilesIn(EmailFolder()), kPages);
    const CxImage copy = LoadCopy(EmailFolder() + "/" + kPages[0]);
    EXPECT_EQ(copy.GetBpp(), 1u);
    EXPECT_EQ(copy.GetWidth(), 120u);
    EXPECT_EQ(copy.GetHeight(), 160u);
}

TEST_F(BrowserOutputTest, TheEmailRoundEndsWithTheFolderRemoved)
{
    ShowInvoice();
    // EMAIL_CREATED before any copies were made deletes nothing.
    QDir().mkpath(QString::fromStdString(EmailFolder() + "/old"));
    Send("EMAIL_CREATED");
    PumpFor(200);
    EXPECT_TRUE(QDir(QString::fromStdString(EmailFolder() + "/old")).exists());

    // A second preparation empties the folder first: one copy per page.
    m_folder.WriteFile("stray.tif", "x");
    QFile::copy(QString::fromStdString(m_folder.PathOf("stray.tif")),
                QString::fromStdString(EmailFolder() + "/stray.tif"));
    m_dlg->EmailPages();
    EXPECT_EQ(Next(), "EMAIL_SCANS:" + EmailFolder());
    m_dlg->EmailPages();
    EXPECT_EQ(Next(), "EMAIL_SCANS:" + EmailFolder());
    EXPECT_EQ(FilesIn(EmailFolder()), kPages);
    EXPECT_FALSE(QDir(QString::fromStdString(EmailFolder() + "/old")).exists());

    SendAndWait("EMAIL_CREATED", [&] { return !QDir(QString::fromStdString(EmailFolder())).exists(); });
    EXPECT_EQ(FilesIn(InvoiceFolder("INV7")), kPages);  // the pages themselves stay
    Send("EMAIL_CREATED");
    PumpFor(100);
    EXPECT_EQ(FilesIn(InvoiceFolder("INV7")), kPages);
}

TEST_F(BrowserOutputTest, WithAWatermarkCopiesAreEightBitAndMarked)
{
    // A red block on white, centred on the 120 x 160 pages.
    QImage mark(40, 20, QImage::Format_RGB32);
    mark.fill(Qt::white);
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 30; ++x)
            mark.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(mark.save(QString::fromStdString(WatermarkFilePath()), "BMP"));
    ShowInvoice();

    m_dlg->EmailPages();
    EXPECT_EQ(Next(), "EMAIL_SCANS:" + EmailFolder());
    ASSERT_EQ(FilesIn(EmailFolder()), kPages);
    const CxImage copy = LoadCopy(EmailFolder() + "/" + kPages[1]);
    EXPECT_EQ(copy.GetBpp(), 8u);
    EXPECT_EQ(copy.GetWidth(), 120u);
    EXPECT_EQ(copy.GetHeight(), 160u);
    // Page centre: white paper under the red block turns pink; the white margin of the mark
    // leaves the paper white.
    const QRgb marked = copy.GetPixelColor(60, 80);
    EXPECT_GT(qRed(marked), 200);
    EXPECT_LT(qGreen(marked), 180);
    EXPECT_GT(qGreen(marked), 60);
    EXPECT_EQ(copy.GetPixelColor(42, 72), qRgb(255, 255, 255));
    // The stored page is untouched.
    EXPECT_EQ(LoadCopy(InvoiceFolder("INV7") + "/" + kPages[1]).GetBpp(), 1u);
}

TEST_F(BrowserOutputTest, WithoutAHostTheCopiesAreStillMade)
{
    AddInvoice("INV7", kPages);
    OpenBrowser();
    EXPECT_TRUE(m_dlg->ProcessHostMessage("SET_INVOICE:12,INV7"));
    ASSERT_EQ(m_dlg->m_pageMap.size(), kPages.size());
    m_dlg->EmailPages();
    EXPECT_EQ(FilesIn(EmailFolder()), kPages);
    EXPECT_FALSE(m_dlg->ProcessHostMessage("DISCONNECT"));
}

// The store on another disk: a supplier folder that is a link is listed and shown; an Email folder
// that is a link is replaced by a folder of its own and, once the host has its copies, the folder
// goes without touching what the old link pointed at.
TEST_F(BrowserOutputTest, FoldersReachedThroughALink)
{
    QTemporaryDir disk;
    const std::string supplier = disk.path().toStdString() + "/supplier";
    const std::string elsewhere = disk.path().toStdString() + "/elsewhere";
    QDir().mkpath(QString::fromStdString(supplier + "/INV7"));
    QDir().mkpath(QString::fromStdString(elsewhere));
    for (const std::string& name : kPages)
        WriteTestPage(supplier + "/INV7/" + name);
    m_folder.WriteFile("keep.tif", "k");
    QFile::copy(QString::fromStdString(m_folder.PathOf("keep.tif")), QString::fromStdString(elsewhere + "/keep.tif"));
    QDir().mkpath(QString::fromStdString(m_app->GetProcessedDir()));
    ASSERT_EQ(symlink(supplier.c_str(), SupplierFolder().c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), EmailFolder().c_str()), 0);

    OpenBrowser();
    ConnectHost();
    SendAndWait("SET_INVOICE:12,INV7", [&] { return m_dlg->m_pageMap.size() == kPages.size(); });
    EXPECT_EQ(InvoiceRows(), std::vector<std::string> {"INV7"});

    m_dlg->EmailPages();
    EXPECT_EQ(Next(), "EMAIL_SCANS:" + EmailFolder());
    EXPECT_FALSE(QFileInfo(QString::fromStdString(EmailFolder())).isSymLink());
    EXPECT_EQ(FilesIn(EmailFolder()), kPages);
    EXPECT_EQ(FilesIn(elsewhere), std::vector<std::string> {"keep.tif"});

    // A link put back in its place is removed, not emptied.
    DeleteFolder(EmailFolder());
    ASSERT_EQ(symlink(elsewhere.c_str(), EmailFolder().c_str()), 0);
    SendAndWait("EMAIL_CREATED", [&] { return !QFileInfo(QString::fromStdString(EmailFolder())).isSymLink(); });
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(EmailFolder())));
    EXPECT_EQ(FilesIn(elsewhere), std::vector<std::string> {"keep.tif"});
    EXPECT_EQ(FilesIn(supplier + "/INV7"), kPages);
}
