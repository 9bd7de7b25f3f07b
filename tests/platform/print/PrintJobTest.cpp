#include "PrintDialog.h"
#include "PrintJob.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString PdfInfo(const QString& path)
{
    QProcess process;
    process.start("pdfinfo", {path});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
}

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

TEST(PrintJobTest, EveryJobIsA4PortraitWithOneCopy)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setCopyCount(3);
    {
        PrintJob job(printer);
        job.Begin(QString());
        for (int page = 0; page < 2; ++page) {
            ASSERT_TRUE(job.StartPage());
            const QSize area = job.PrintableSize();
            EXPECT_LT(area.width(), area.height());
            job.Painter().fillRect(QRect(QPoint(0, 0), area / 2), Qt::black);
        }
    }
    EXPECT_EQ(printer.copyCount(), 1);
    const QString info = PdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("595 x 842 pts (A4)")) << info.toStdString();
}

TEST(PrintJobTest, AJobWithoutPagesPrintsNothing)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("none.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    {
        PrintJob job(printer);
        job.Begin(QString());
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(PrintJobTest, APrinterThatCannotBeOpenedStartsNoPage)
{
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("missing/out.pdf"));
    PrintJob job(printer);
    job.Begin(QString());
    EXPECT_FALSE(job.StartPage());
}

TEST(PrintJobTest, TheDialogHandlerStandsInForTheDialog)
{
    QPrinter printer;
    int calls = 0;
    SetPrintDialogHandler([&](QPrinter&) { return ++calls == 1; });
    EXPECT_TRUE(RunPrintDialog(printer, nullptr));
    EXPECT_FALSE(RunPrintDialog(printer, nullptr));
    SetPrintDialogHandler({});
    EXPECT_EQ(calls, 2);
}
