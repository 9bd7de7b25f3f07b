#include "BrowserFixture.h"

#include "CxImage.h"
#include "EventPump.h"
#include "PrintDialog.h"
#include "browser/Watermark.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
const std::vector<std::string> kPages = {"2024-05-03 08-30-00-001.tif", "2024-05-03 08-30-00-002.tif",
                                         "2024-05-03 08-30-00-003.tif"};

// What pdfinfo says about a file, line by line as "key: value".
std::string PdfInfo(const QString& path, const QString& key)
{
    QProcess process;
    process.start("pdfinfo", {path});
    if (!process.waitForFinished(10000))
        return "<pdfinfo failed>";
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith(key + ":"))
            return line.mid(key.size() + 1).trimmed().toStdString();
    return "<none>";
}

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

    void TearDown() override
    {
        SetPrintDialogHandler({});
        BrowserTest::TearDown();
    }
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

TEST_F(BrowserOutputTest, PrintingGivesOneA4PortraitSheetPerPage)
{
    AddInvoice("Wide", {"a.tif", "b.tif"});
    WriteTestPage(InvoiceFolder("Wide") + "/c.tif", 300, 100);  // landscape: turned
    ShowInvoice();
    SendAndWait("SET_INVOICE:12,Wide", [&] { return m_dlg->m_pageMap.size() == 3; });
    QTemporaryDir dir;
    const QString pdf = dir.filePath("job.pdf");
    SetPrintDialogHandler([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Choices that do not count.
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setCopyCount(2);
        return true;
    });
    QTest::mouseClick(m_dlg->m_btnPrint, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(BrowserOutputTest, ACancelledPrintDialogPrintsNothing)
{
    ShowInvoice();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("job.pdf");
    SetPrintDialogHandler([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return false;
    });
    m_dlg->PrintPages();
    EXPECT_FALSE(QFile::exists(pdf));
}

// A landscape page lies along the length of the sheet, turned anticlockwise: its left half (black)
// fills the lower half of the sheet.
TEST_F(BrowserOutputTest, ALandscapePageIsTurnedOntoThePortraitSheet)
{
    QDir().mkpath(QString::fromStdString(InvoiceFolder("Wide")));
    CxImage page;
    ASSERT_TRUE(page.Create(300, 100, 1));
    for (int x = 150; x < 300; ++x)
        page.DrawLine(x, 0, x, 99, qRgb(255, 255, 255));
    ASSERT_TRUE(page.Save(InvoiceFolder("Wide") + "/wide.tif"));
    OpenBrowser();
    ASSERT_TRUE(m_dlg->ProcessHostMessage("SET_INVOICE:12,Wide"));
    ASSERT_EQ(m_dlg->m_pageMap.size(), 1u);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("wide.pdf");
    SetPrintDialogHandler([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    m_dlg->PrintPages();
    QProcess render;
    render.start("pdftoppm", {"-r", "20", "-png", "-singlefile", pdf, dir.filePath("sheet")});
    ASSERT_TRUE(render.waitForFinished(10000));
    const QImage sheet(dir.filePath("sheet.png"));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_LT(sheet.width(), sheet.height());
    const int x = sheet.width() / 2;
    EXPECT_GT(qGray(sheet.pixel(x, sheet.height() / 4)), 200);
    EXPECT_LT(qGray(sheet.pixel(x, sheet.height() * 3 / 4)), 50);
}

// The host is served while the print dialog is open: a RESET there leaves nothing to print.
TEST_F(BrowserOutputTest, AResetDuringThePrintDialogLeavesNothingToPrint)
{
    ShowInvoice();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("job.pdf");
    SetPrintDialogHandler([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        Send("RESET");
        return PumpUntil([&] { return m_dlg->m_pageMap.empty(); }, 3000);
    });
    m_dlg->PrintPages();
    EXPECT_TRUE(m_dlg->m_pageMap.empty());
    EXPECT_FALSE(QFile::exists(pdf));
}
