/*
 * Checks printing from the dialog to the finished PDF. The first tests need no print service: page
 * size limits, the replaceable dialog and a missing scheduler. The fixture then starts a private
 * CUPS scheduler with one queue, sends it PrintJob objects and inspects the recorded jobs and the
 * PDF they leave.
 */
#include "PdfPages.h"
#include "PrintDialog.h"
#include "PrintJob.h"
#include "PrivateCups.h"

#include <QFile>
#include <QPrinter>

#include <gtest/gtest.h>

TEST(PrintJobTest, PageSizesThatCanBeRendered)
{
    struct Case {
        QSize size;
        bool ok;
    } cases[] = {
        {{100, 100}, true},
        {{2480, 3508}, true},
        {{0, 0}, true},  // an empty page is a blank sheet
        {{70'000'000, 1}, false},
        {{1'000'000, 1'000'000}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintJob::CanRender(c.size), c.ok) << c.size.width() << " x " << c.size.height();
}

TEST(PrintJobTest, TheDialogHandlerStandsInForTheDialog)
{
    QPrinter printer;
    int calls = 0;
    // Answers true to the first call and false to the second, so both accepting and cancelling are
    // covered.
    SetPrintDialogHandler([&](QPrinter&) { return ++calls == 1; });
    EXPECT_TRUE(RunPrintDialog(printer, nullptr));
    EXPECT_FALSE(RunPrintDialog(printer, nullptr));
    // Taken out again because the handler refers to the local calls, which is gone after this
    // test.
    SetPrintDialogHandler({});
    EXPECT_EQ(calls, 2);
}

TEST(PrintJobTest, WithoutASchedulerThereIsNoPrinter)
{
    PrivateCups cups;
    cups.PointAtNoScheduler();
    EXPECT_TRUE(AvailablePrinters().isEmpty());
    PrintJob job("Office", QString());
    EXPECT_FALSE(job.PrinterExists());
    // StartPage has to refuse by itself, even if a caller skips PrinterExists.
    EXPECT_FALSE(job.StartPage());
}

// Jobs on a queue of a private scheduler whose PDF lands in its folder.
class CupsPrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        // The queue needs the running scheduler, so the order matters. A skip in SetUp also keeps
        // the test body from running.
        if (!m_cups.Start(why) || !m_cups.AddQueue("Office", 2, why))
            GTEST_SKIP() << "no private CUPS scheduler here: " << why;
    }
    QString Output() const { return QString::fromStdString(m_cups.OutputOf("Office")); }

    PrivateCups m_cups;
};

TEST_F(CupsPrintJobTest, TheQueuesAreOffered)
{
    std::string why;
    ASSERT_TRUE(m_cups.AddQueue("Back_Office", 1, why)) << why;
    const QStringList printers = AvailablePrinters();
    EXPECT_TRUE(printers.contains("Office"));
    EXPECT_TRUE(printers.contains("Back_Office"));
}

// A4 portrait whatever the printer's own page size, the queue's own number of copies, and the
// page drawn over the printable area: here the whole sheet.
TEST_F(CupsPrintJobTest, AJobIsA4PortraitWithThePrintersOwnCopies)
{
    {
        // The inner block ends the job: its destructor runs before the queue is asked for
        // completed jobs.
        PrintJob job("Office", "Invoice");
        ASSERT_TRUE(job.PrinterExists());
        for (int page = 0; page < 2; ++page) {
            ASSERT_TRUE(job.StartPage());
            const QSize area = job.PrintableSize();
            EXPECT_LT(area.width(), area.height());
            // The upper left quarter black.
            job.Painter().fillRect(QRect(QPoint(0, 0), area / 2), Qt::black);
        }
    }
    const auto jobs = m_cups.CompletedJobs("Office", 1, 20000);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].copies, 2);
    // Two pages, not four: the two copies are a property of the job and are not drawn as extra
    // pages.
    EXPECT_EQ(PdfInfoField(Output(), "Pages"), "2");
    EXPECT_EQ(PdfInfoField(Output(), "Page size"), "595 x 842 pts (A4)");
    const QImage sheet = RenderPdfPage(Output(), 2, 20);
    ASSERT_FALSE(sheet.isNull());
    const int w = sheet.width(), h = sheet.height();
    // The samples are the middle of the black quarter, a point near the corner, which would be
    // white if there were a margin, and the middles of the quarters to the right and below, which
    // must stay white.
    EXPECT_LT(qGray(sheet.pixel(w / 4, h / 4)), 50);
    EXPECT_LT(qGray(sheet.pixel(2, 2)), 50);
    EXPECT_GT(qGray(sheet.pixel(w * 3 / 4, h / 4)), 200);
    EXPECT_GT(qGray(sheet.pixel(w / 4, h * 3 / 4)), 200);
}

TEST_F(CupsPrintJobTest, AJobWithoutPagesPrintsNothing)
{
    {
        PrintJob job("Office", QString());
    }
    EXPECT_TRUE(m_cups.AllJobs("Office").empty());
    // The output file may be missing or empty; either counts as nothing printed.
    EXPECT_FALSE(QFile::exists(Output()) && QFile(Output()).size() > 0);
}

TEST_F(CupsPrintJobTest, APrinterThatIsGoneStartsNoPage)
{
    // Removed before the job is made, so the job meets a running scheduler that doesn't know the
    // name.
    ASSERT_TRUE(m_cups.RemoveQueue("Office"));
    PrintJob job("Office", QString());
    EXPECT_FALSE(job.PrinterExists());
    EXPECT_FALSE(job.StartPage());
}
