// Printing an invoice through a private CUPS scheduler, read back from what its queue received.
#include "BrowserFixture.h"

#include "CxImage.h"
#include "EventPump.h"
#include "PdfPages.h"
#include "PrintDialog.h"
#include "PrivateCups.h"
#include "browser/Watermark.h"

#include <QDir>
#include <QImage>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

namespace {
const char* const kQueue = "Office";
constexpr int kQueueCopies = 2;
// Qt's print dialog hands its CUPS choices (page ranges, pages per sheet, ...) to the printer
// under this engine property.
const auto kCupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// A 1-bit page whose left half is black.
void WriteHalfBlackPage(const std::string& path, int width, int height)
{
    CxImage page;
    ASSERT_TRUE(page.Create(uint32_t(width), uint32_t(height), 1));
    for (int x = width / 2; x < width; ++x)
        page.DrawLine(x, 0, x, height - 1, qRgb(255, 255, 255));
    ASSERT_TRUE(page.Save(path));
}

// Everything a user can still choose in the dialog besides the printer.
void ChooseEverythingElse(QPrinter& printer)
{
    printer.setCopyCount(3);
    printer.setCollateCopies(true);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, 1);
    printer.setDuplex(QPrinter::DuplexLongSide);
    printer.setPageOrder(QPrinter::LastPageFirst);
    printer.setPaperSource(QPrinter::Manual);
    printer.printEngine()->setProperty(kCupsOptionsProperty,
                                       QStringList{"page-ranges", "1", "number-up", "2", "page-set", "odd",
                                                   "outputorder", "reverse", "sides", "two-sided-long-edge"});
}
}

class BrowserPrintTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        std::string why;
        if (!m_cups.Start(why) || !m_cups.AddQueue(kQueue, kQueueCopies, why))
            GTEST_SKIP() << "no private CUPS scheduler here: " << why;
    }
    void TearDown() override
    {
        SetPrintDialogHandler({});
        BrowserTest::TearDown();
    }

    void ShowInvoice(const std::string& invoice)
    {
        OpenBrowser();
        ConnectHost();
        const size_t pages = FilesIn(InvoiceFolder(invoice)).size();
        SendAndWait("SET_INVOICE:12," + invoice, [&] { return m_dlg->m_pageMap.size() == pages; });
    }
    // The dialog as a user answers it: the queue picked, and whatever else set.
    void ChoosePrinter(const QString& name, const std::function<void(QPrinter&)>& more = {})
    {
        SetPrintDialogHandler([this, name, more](QPrinter& printer) {
            ++m_nDialogs;
            printer.setPrinterName(name);
            if (more)
                more(printer);
            return true;
        });
    }
    QString Output() const { return QString::fromStdString(m_cups.OutputOf(kQueue)); }

    PrivateCups m_cups;
    int m_nDialogs = 0;
};

TEST_F(BrowserPrintTest, OnlyThePrinterComesFromTheDialog)
{
    AddInvoice("INV7", {"a.tif", "b.tif", "c.tif"});
    ShowInvoice("INV7");
    ChoosePrinter(kQueue, ChooseEverythingElse);
    QTest::mouseClick(m_dlg->m_btnPrint, Qt::LeftButton);

    const auto jobs = m_cups.CompletedJobs(kQueue, 1, 20000);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].copies, kQueueCopies);
    for (const char* option : {"page-ranges", "number-up", "page-set", "outputorder", "sides=two", "landscape",
                               "copies", "Collate", "media=Letter", "ManualFeed"})
        EXPECT_EQ(jobs[0].options.find(option), std::string::npos) << option << " in " << jobs[0].options;
    EXPECT_EQ(PdfInfoField(Output(), "Pages"), "3");
    EXPECT_EQ(PdfInfoField(Output(), "Page size"), "595 x 842 pts (A4)");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// A landscape page runs along the length of the sheet, turned anticlockwise: its left half
// (black) fills the lower half of the sheet, the page stretched over all of it. The watermark
// sits in the middle, blended half-way: pink on the white paper, dark red on the black.
TEST_F(BrowserPrintTest, ThePageFillsTheSheetTurnedAndWatermarked)
{
    QImage mark(40, 20, QImage::Format_RGB32);
    mark.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(mark.save(QString::fromStdString(WatermarkFilePath()), "BMP"));
    QDir().mkpath(QString::fromStdString(InvoiceFolder("Wide")));
    WriteHalfBlackPage(InvoiceFolder("Wide") + "/wide.tif", 300, 100);
    ShowInvoice("Wide");
    ChoosePrinter(kQueue);
    m_dlg->PrintPages();

    ASSERT_EQ(m_cups.CompletedJobs(kQueue, 1, 20000).size(), 1u);
    EXPECT_EQ(PdfInfoField(Output(), "Pages"), "1");
    const QImage sheet = RenderPdfPage(Output(), 1, 30);
    ASSERT_FALSE(sheet.isNull());
    const int w = sheet.width(), h = sheet.height();
    ASSERT_LT(w, h);
    // Corners: the page reaches the edges of the sheet.
    EXPECT_GT(qGray(sheet.pixel(1, 1)), 200);
    EXPECT_LT(qGray(sheet.pixel(1, h - 2)), 50);
    EXPECT_LT(qGray(sheet.pixel(w - 2, h - 2)), 50);
    EXPECT_GT(qGray(sheet.pixel(w / 2, h / 4)), 200);
    // The mark covers 40 of the turned page's 100 columns and 20 of its 300 rows.
    const QRgb onPaper = sheet.pixel(w / 2, h / 2 - 3);
    EXPECT_GT(qRed(onPaper), 200);
    EXPECT_NEAR(qGreen(onPaper), 128, 40);
    const QRgb onInk = sheet.pixel(w / 2, h / 2 + 3);
    EXPECT_NEAR(qRed(onInk), 128, 40);
    EXPECT_LT(qGreen(onInk), 40);
    // Beside the mark the page is as it was.
    EXPECT_GT(qGray(sheet.pixel(w / 10, h / 2 - 3)), 200);
}

TEST_F(BrowserPrintTest, WithoutAnyPrinterABoxSaysSo)
{
    AddInvoice("INV7", {"a.tif"});
    ShowInvoice("INV7");
    ASSERT_TRUE(m_cups.RemoveQueue(kQueue));
    ChoosePrinter(kQueue);
    m_dlg->PrintPages();
    EXPECT_EQ(m_nDialogs, 0);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0],
              "There is no printer to print on: the print system (CUPS) is not running or has no printer set up.");
}

TEST_F(BrowserPrintTest, WithoutASchedulerABoxSaysSo)
{
    AddInvoice("INV7", {"a.tif"});
    ShowInvoice("INV7");
    PrivateCups stopped;
    stopped.PointAtNoScheduler();
    ChoosePrinter(kQueue);
    m_dlg->PrintPages();
    EXPECT_EQ(m_nDialogs, 0);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("no printer"), std::string::npos);
}

TEST_F(BrowserPrintTest, APrinterThatCannotBeOpenedIsNamed)
{
    AddInvoice("INV7", {"a.tif"});
    ShowInvoice("INV7");
    // The queue goes away while the dialog is open.
    ChoosePrinter(kQueue, [this](QPrinter&) { m_cups.RemoveQueue(kQueue); });
    m_dlg->PrintPages();
    EXPECT_EQ(m_nDialogs, 1);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "The printer \"Office\" cannot be opened; nothing was printed.");
}

TEST_F(BrowserPrintTest, ACancelledDialogPrintsNothing)
{
    AddInvoice("INV7", {"a.tif"});
    ShowInvoice("INV7");
    SetPrintDialogHandler([](QPrinter& printer) {
        printer.setPrinterName(kQueue);
        return false;
    });
    m_dlg->PrintPages();
    EXPECT_TRUE(m_cups.AllJobs(kQueue).empty());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The host is served while the print dialog is open: a RESET there leaves nothing to print.
TEST_F(BrowserPrintTest, AResetDuringTheDialogLeavesNothingToPrint)
{
    AddInvoice("INV7", {"a.tif", "b.tif"});
    ShowInvoice("INV7");
    SetPrintDialogHandler([&](QPrinter& printer) {
        printer.setPrinterName(kQueue);
        Send("RESET");
        return PumpUntil([&] { return m_dlg->m_pageMap.empty(); }, 60000);
    });
    m_dlg->PrintPages();
    EXPECT_TRUE(m_dlg->m_pageMap.empty());
    EXPECT_TRUE(m_cups.AllJobs(kQueue).empty());
}
