// The Invoice Linker on A4 pages at 300 dpi (1 bit, G4), driven over loopback:
//  - LINK_NEXT to its CONTROL_STATE report, the page shown smoothed;
//  - SET_SUPPLIER loading 100 dense text pages to its third report, beside decoding the same files
//    with plain libtiff into one buffer per page;
//  - COMMIT_LINKS of 100 pages, beside the reload alone.
#include "BoxRecorder.h"
#include "linker/CLinkerDlg.h"
#include "app/CScannerApp.h"
#include "FreePort.h"
#include "HostPeer.h"
#include "PageFixtures.h"
#include "suppliers/Supplier.h"
#include "TempProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <memory>

namespace {
constexpr int32_t kSupplierId = 42;
const char* const kFolder = "/Scanned Documents/Unprocessed/42-Bench Supplier";

// A program folder with a supplier, n A4 text pages under Unprocessed, and a linker with its host.
class LinkerBench {
public:
    explicit LinkerBench(int pages) : m_host([] { QCoreApplication::processEvents(); })
    {
        m_app.m_bHostMode = true;
        m_app.m_nPort = static_cast<int32_t>(FreePort());
        Supplier supplier;
        supplier.NAID = kSupplierId;
        supplier.NABusName = "Bench Supplier";
        supplier.NASeq = "A";
        StoreSupplier(m_app.m_suppliers, supplier);
        m_app.InitFolders();
        AddPages(pages);
        m_dlg = std::make_unique<CLinkerDlg>();
        m_dlg->resize(1200, 1000);
        m_dlg->show();
        m_host.Connect("127.0.0.1", static_cast<unsigned>(m_app.m_nPort), 3000);
        m_host.NextMessage(3000);
    }

    void AddPages(int pages)
    {
        QDir().mkpath(QString::fromStdString(Folder()));
        CxImage page = TextPage();
        for (int i = 1; i <= pages; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/2024-03-05 09-07-03-%03d.tif", i);
            page.Save(Folder() + name);
        }
    }

    std::string Folder() const { return m_folder.Path() + kFolder; }

    // Sends a command and waits for the message that ends its work.
    void Round(const std::string& command, const std::string& until)
    {
        m_host.Send(command);
        m_host.WaitFor([&](const std::string& m) { return m.rfind(until, 0) == 0; }, 60000);
    }
    // SET_SUPPLIER ends with the report of its SKIP, the third one. Kept out of line, so that a
    // profiler can collect this part alone.
    [[gnu::noinline]] void Load()
    {
        m_host.Send("SET_SUPPLIER:42");
        for (int i = 0; i < 3; ++i)
            m_host.WaitFor([](const std::string& m) { return m.rfind("CONTROL_STATE:", 0) == 0; }, 60000);
    }

    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    CScannerApp m_app;
    std::unique_ptr<CLinkerDlg> m_dlg;
    HostPeer m_host;
};

void BM_LinkNextRoundTrip(benchmark::State& state)
{
    LinkerBench bench(40);
    bench.Load();
    for (auto _ : state) {
        bench.Round("LINK_NEXT", "CONTROL_STATE:");
        state.PauseTiming();
        if (bench.m_dlg->m_link.Current() >= 39)
            bench.Round("RESET_LINKS", "CONTROL_STATE:"), bench.m_host.NextMessage(3000);
        state.ResumeTiming();
    }
}

void BM_LoadSupplierPages(benchmark::State& state)
{
    LinkerBench bench(static_cast<int>(state.range(0)));
    for (auto _ : state)
        bench.Load();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What a plain libtiff program does with the same files: each page decoded into a buffer of its
// own, all of them kept.
[[gnu::noinline]] std::vector<std::vector<uint8_t>> DecodeWithPlainLibtiff(const std::string& folder, const QStringList& names)
{
    std::vector<std::vector<uint8_t>> pages;
    for (const QString& name : names) {
        TIFF* tif = TIFFOpen((folder + "/" + name.toStdString()).c_str(), "r");
        uint32_t height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        const size_t scanline = static_cast<size_t>(TIFFScanlineSize(tif));
        std::vector<uint8_t> pixels(scanline * height);
        for (uint32_t y = 0; y < height; ++y)
            TIFFReadScanline(tif, pixels.data() + scanline * y, y);
        TIFFClose(tif);
        pages.push_back(std::move(pixels));
    }
    return pages;
}

void BM_PlainLibtiffDecode(benchmark::State& state)
{
    LinkerBench bench(static_cast<int>(state.range(0)));
    const QStringList names = QDir(QString::fromStdString(bench.Folder())).entryList(QDir::Files, QDir::Name);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeWithPlainLibtiff(bench.Folder(), names));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CommitLinks(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    LinkerBench bench(0);
    int invoice = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.AddPages(pages);
        bench.Load();
        for (int i = 1; i < pages; ++i)
            bench.Round("LINK_NEXT", "CONTROL_STATE:");
        bench.m_host.Send("SET_INVOICE_ID:INV" + std::to_string(++invoice));
        state.ResumeTiming();
        bench.Round("COMMIT_LINKS", "NO_MORE_DOCUMENTS:");
    }
}
}

BENCHMARK(BM_LinkNextRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LoadSupplierPages)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainLibtiffDecode)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CommitLinks)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
