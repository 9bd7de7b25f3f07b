// The Invoice Browser's waits: showing an invoice of A4 pages, preparing its e-mail copies with
// and without the watermark, and printing it through a CUPS queue.
#include "BoxRecorder.h"
#include "browser/CBrowserDlg.h"
#include "app/CScannerApp.h"
#include "FreePort.h"
#include "PageFixtures.h"
#include "PrintDialog.h"
#include "PrivateCups.h"
#include "suppliers/Supplier.h"
#include "TempProgramFolder.h"
#include "browser/Watermark.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {
// The id, the folder in kInvoice and the SET_INVOICE message must agree: the folder "42-Bench
// Supplier" joins this id to the supplier's folder name.
constexpr int32_t kSupplierId = 42;
const char* const kInvoice = "/Scanned Documents/Processed/42-Bench Supplier/INV 1";

// A program folder with one invoice of n A4 text pages and a browser showing it.
class BrowserBench {
public:
    // Sets up the supplier, the folders and the page files before the dialog is created, so none
    // of that work falls into a timed loop.
    BrowserBench(int pages, bool watermark)
    {
        m_app.m_bHostMode = true;
        m_app.m_nPort = static_cast<int32_t>(FreePort());
        Supplier supplier;
        supplier.NAID = kSupplierId;
        supplier.NABusName = "Bench Supplier";
        supplier.NASeq = "A";
        StoreSupplier(m_app.m_suppliers, supplier);
        m_app.InitFolders();
        QDir().mkpath(QString::fromStdString(Folder()));
        // The page is drawn once and saved under n names, from "2024-03-05 09-07-03-001.tif"
        // upwards, so all pages of the invoice cost the same to load.
        CxImage page = TextPage();
        for (int i = 1; i <= pages; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/2024-03-05 09-07-03-%03d.tif", i);
            page.Save(Folder() + name);
        }
        // This file is the only difference between the runs with and without a watermark.
        if (watermark) {
            QImage mark(400, 200, QImage::Format_RGB32);
            mark.fill(QColor(200, 0, 0));  // every pixel blended: the slowest mark
            mark.save(QString::fromStdString(WatermarkFilePath()), "BMP");
        }
        m_dlg = std::make_unique<CBrowserDlg>();
        m_dlg->resize(1200, 1000);
        m_dlg->show();
    }

    std::string Folder() const { return m_folder.Path() + kInvoice; }
    void ShowInvoice() { m_dlg->ProcessHostMessage("SET_INVOICE:42,INV 1"); }
    CBrowserDlg& Dialog() { return *m_dlg; }

private:
    // Members are destroyed in reverse order: the dialog goes first, while the application object
    // and the program folder still exist. The dialog is held by pointer because it is created only
    // after the constructor has filled m_app and the folder.
    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    CScannerApp m_app;
    std::unique_ptr<CBrowserDlg> m_dlg;
};

// Shows the same invoice again in each iteration. Items are pages, so 5 iterations of 20 pages
// report 100 items.
void BM_ShowInvoice(benchmark::State& state)
{
    BrowserBench bench(static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        bench.ShowInvoice();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EmailPages(benchmark::State& state)
{
    // The first argument is the page count, the second switches the watermark on. The invoice is
    // shown before the loop, so only the preparation of the copies is timed.
    BrowserBench bench(static_cast<int>(state.range(0)), state.range(1) != 0);
    bench.ShowInvoice();
    for (auto _ : state)
        bench.Dialog().EmailPages();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// libtiff's own tool on the same 8-bit page (the watermarked e-mail copy, stored uncompressed):
// LZW encoding alone, process start included.
void BM_TiffcpLzwOfTheEmailCopy(benchmark::State& state)
{
    BrowserBench bench(1, true);
    bench.ShowInvoice();
    // Writes the watermarked copy into the invoice's Email subfolder under the page's own file
    // name, which is the path read below.
    bench.Dialog().EmailPages();
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.tif");
    const QString copy = QString::fromStdString(bench.Folder() + "/Email/2024-03-05 09-07-03-001.tif");
    // Makes an uncompressed input for the timed runs, so that they have nothing to decompress, and
    // shows at the same time whether the tool can be started at all.
    if (QProcess::execute("tiffcp", {"-c", "none", copy, plain}) != 0) {
        state.SkipWithError("tiffcp (libtiff-tools) is not installed");
        return;
    }
    for (auto _ : state) {
        if (QProcess::execute("tiffcp", {"-c", "lzw", plain, dir.filePath("lzw.tif")}) != 0)
            state.SkipWithError("tiffcp failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// Up to the queue's PDF: a private CUPS scheduler with a pass-through queue.
void BM_PrintPagesThroughCups(benchmark::State& state)
{
    PrivateCups cups;
    std::string why;
    // The queue is added only once the scheduler has started; either failure leaves its reason in
    // why, and the benchmark is skipped rather than failed.
    if (!cups.Start(why) || !cups.AddQueue("Office", 1, why)) {
        state.SkipWithError(("no private CUPS scheduler: " + why).c_str());
        return;
    }
    BrowserBench bench(static_cast<int>(state.range(0)), false);
    bench.ShowInvoice();
    // Answers in place of the print dialog: it picks the private queue and accepts, so PrintPages
    // does not wait for a user.
    SetPrintDialogHandler([&](QPrinter& printer) {
        printer.setPrinterName("Office");
        return true;
    });
    size_t jobs = 0;
    for (auto _ : state) {
        bench.Dialog().PrintPages();
        ++jobs;
        // The queue keeps its earlier jobs, so the wait is for the running total: 1 after the
        // first iteration, 2 after the second, 3 after the third. The time measured thus reaches
        // to the completed job, not just to its submission.
        if (cups.CompletedJobs("Office", jobs, 60000).size() != jobs)
            state.SkipWithError("the job did not complete");
    }
    // The handler is set outside this function and would otherwise stay in force after the
    // benchmark ends.
    SetPrintDialogHandler({});
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}

BENCHMARK(BM_ShowInvoice)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EmailPages)->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TiffcpLzwOfTheEmailCopy)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PrintPagesThroughCups)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);
