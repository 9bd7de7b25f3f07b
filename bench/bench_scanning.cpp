// Scanning a batch in the Document Scanner, as the user waits on it:
//  - one page through the whole pipeline: the native transfer's packed bitmap handed over in the
//    manager's memory, made a page image, saved as tmp.tif in Group 4, measured, moved into the
//    supplier's folder, loaded back and shown in the panes (from the third page on the page
//    before is shown smoothed above the new one), for an A4 300 dpi text page; median per page;
//  - the peak memory of a 100-page batch against the pages' own 1-bit size.
#include "app/CScannerApp.h"
#include "DsmLibrary.h"
#include "PageFixtures.h"
#include "scanning/CScannerDlg.h"
#include "TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
constexpr int32_t kPelsPerMeter300 = 11811;
constexpr double kMiB = 1024.0 * 1024.0;

// A Document Scanner in the middle of a batch for supplier 7, on our manager library.
struct Batch {
    TempProgramFolder folder;
    CScannerApp app;
    std::unique_ptr<CScannerDlg> dlg;
    HTWAINDLL manager = nullptr;
    std::vector<uint8_t> dib;
    char previousDir[4096] = {};

    Batch()
    {
        setenv("SANE_CONFIG_DIR", SANE_FIXTURES, 1);
        folder.CopyExecutable(TWAINDSM_LIBRARY);
        if (!getcwd(previousDir, sizeof previousDir) || chdir(folder.Path().c_str()) != 0)
            std::abort();
        app.InitFolders();
        Supplier supplier;
        supplier.NAID = 7;
        supplier.NABusName = "Acme Feeds";
        StoreSupplier(app.m_suppliers, supplier);
        dlg = std::make_unique<CScannerDlg>();
        dlg->resize(1280, 1000);
        dlg->show();
        // The batch as ScanDocuments leaves it once acquisition has started.
        dlg->m_nSelectedNAID = 7;
        dlg->m_batch.m_strUnprocessedFolder = folder.PathOf("Scanned Documents/Unprocessed/7-Acme Feeds");
        dlg->m_batch.m_strBlanksFolder = folder.PathOf("Scanned Documents/Blanks/7-Acme Feeds");
        dlg->m_batch.m_strBatchTime = "2026-12-17 09-00-00";
        folder.MakeFolder("Scanned Documents/Unprocessed/7-Acme Feeds");
        folder.MakeFolder("Scanned Documents/Blanks/7-Acme Feeds");
        dlg->InitTwain(dlg.get());
        manager = LoadDsmLibraryFrom(folder.PathOf("libtwaindsm.so"));
        dib = PackedDibFromMono(TextPageImage(), true, true, kPelsPerMeter300);
    }

    ~Batch()
    {
        dlg.reset();
        FreeDsmLibrary(manager);
        if (chdir(previousDir) != 0)
            std::abort();
    }

    // One page, from the manager's hand-over to the panes.
    void ScanPage()
    {
        TW_HANDLE bitmap = DsmGlobalAlloc(manager, TW_UINT32(dib.size()));
        std::memcpy(DsmGlobalLock(manager, bitmap), dib.data(), dib.size());
        DsmGlobalUnlock(manager, bitmap);
        TW_IMAGEINFO info {};
        info.ImageWidth = kA4Width300;
        info.ImageLength = kA4Height300;
        info.BitsPerPixel = 1;
        dlg->CopyImage(bitmap, info);
        DsmGlobalFree(manager, bitmap);
    }
};

long StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

void BM_PagePipelineA4TextPage(benchmark::State& state)
{
    Batch batch;
    std::vector<double> pageMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        batch.ScanPage();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        pageMs.push_back(seconds * 1000.0);
    }
    std::sort(pageMs.begin(), pageMs.end());
    state.counters["median_ms"] = pageMs[pageMs.size() / 2];
    state.counters["max_ms"] = pageMs.back();
    state.counters["documents"] = batch.dlg->m_batch.m_nDocCount;
}
BENCHMARK(BM_PagePipelineA4TextPage)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// The storing part alone (page image, G4 save, size, move, load back): what the panes add is
// the difference to the whole pipeline.
void BM_StorePageA4TextPage(benchmark::State& state)
{
    Batch batch;
    std::vector<double> pageMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ScanBatch::StoredPage stored = batch.dlg->m_batch.StorePage(batch.dib.data(), batch.dib.size());
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(stored.image);
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        pageMs.push_back(seconds * 1000.0);
    }
    std::sort(pageMs.begin(), pageMs.end());
    state.counters["median_ms"] = pageMs[pageMs.size() / 2];
}
BENCHMARK(BM_StorePageA4TextPage)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_HundredPageBatchPeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
        Batch batch;
        batch.ScanPage();  // the panes' display copies exist from the first pages on
        batch.ScanPage();
        batch.ScanPage();
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long before = StatusKiB("VmRSS:");
        for (int page = 3; page < 100; ++page)
            batch.ScanPage();
        const long peak = StatusKiB("VmHWM:");
        const double pageBytes = double((kA4Width300 + 31) / 32 * 4) * kA4Height300;
        state.counters["pages"] = double(batch.dlg->m_pageMap.size());
        state.counters["growth_MiB"] = (peak - before) / 1024.0;
        state.counters["97_pages_1bit_MiB"] = 97 * pageBytes / kMiB;
        state.counters["growth_per_page_1bit"] = (peak - before) * 1024.0 / (97 * pageBytes);
    }
}
BENCHMARK(BM_HundredPageBatchPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
}
