// One page from SANE's test scanner (A4, 300 dpi, black and white, "Color pattern"), from the
// scanner to a Group 4 TIFF file, side by side with what a user would script instead:
//  - our native transfer: the page packed as the manager hands it over, then made a page image;
//  - our G4 step: the page image saved as a Group 4 TIFF;
//  - our whole path: the page read from SANE through the manager's worker process, packed, made a
//    page image, saved;
//  - tiffcp's G4 step alone (a process), and `scanimage --format=tiff` then `tiffcp -c g4` as a
//    script of two processes, on the same page.
#include "CxImage.h"
#include "PackedDib.h"
#include "PageReader.h"
#include "SaneOptions.h"
#include "SaneScanDevice.h"
#include "SaneWorker.h"
#include "WireReader.h"
#include "WorkerRequest.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// Set up once and shared by the benchmarks: the scanned page, its packed form and the path of
// scanimage's file of the same page. Members are destroyed in reverse order, so the reference to
// the worker is dropped before dir removes the folder with the SANE configuration.
struct Fixtures {
    QTemporaryDir dir;
    std::shared_ptr<SaneWorker> worker = std::make_shared<SaneWorker>();
    ScannedPage page;
    std::vector<uint8_t> dib;
    std::string rawTif;
};

// Must be set before PathIn or ScanOnePage is called, as both go through it without a check.
Fixtures* g_fixtures = nullptr;

std::string PathIn(const char* name)
{
    return g_fixtures->dir.filePath(QString::fromLatin1(name)).toStdString();
}

// These must select the same page as the options in OpenTestScanner, or SamePage fails and no
// benchmark runs. A change to one belongs in the other as well.
const char* const kScanimageOptions =
    "-d test:0 --mode Gray --depth 1 --resolution 300 --test-picture 'Color pattern' --source Flatbed "
    "-l 0 -t 0 -x 210 -y 297 --format=tiff";

// Runs a program found through PATH and waits for it. Returns its exit code, or -1 if it could not
// be started or did not exit normally, for instance when a signal ended it. The list must hold at
// least the program's name.
int Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer. The other pointers lead
    // into the caller's strings, which outlive the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long FileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

bool OpenTestScanner(Fixtures& f)
{
    std::filesystem::copy(SANE_FIXTURES "/dll.conf", PathIn("dll.conf"));
    std::filesystem::copy(SANE_FIXTURES "/test.conf", PathIn("test.conf"));
    // Set before Launch so that a process started there can inherit it. Run passes on the same
    // environment, so scanimage gets this configuration too.
    setenv("SANE_CONFIG_DIR", f.dir.path().toUtf8().constData(), 1);
    if (!f.worker->Launch())
        return false;
    std::string answer;
    int64_t status = SANE_STATUS_INVAL;
    const std::string open = RequestOf(WorkerRequest::Open).Text("test:0").Message();
    // Opening counts as done only if the call went through, the answer starts with a readable
    // number and that number is SANE_STATUS_GOOD.
    if (!f.worker->Call(open, answer, SaneWorker::kCallBound) || !WireReader(answer).Int(status)
        || status != SANE_STATUS_GOOD)
        return false;
    SaneOptions options(*f.worker);
    // The chain stops at the first option that is refused. The area is given here by its corners,
    // where scanimage takes a width and a height; with the top left at 0, 0 both describe 210 x
    // 297.
    return options.SetText("mode", "Gray") && options.SetNumber("depth", 1) && options.SetNumber("resolution", 300)
        && options.SetText("test-picture", "Color pattern") && options.SetText("source", "Flatbed")
        && options.SetNumber("tl-x", 0) && options.SetNumber("tl-y", 0) && options.SetNumber("br-x", 210)
        && options.SetNumber("br-y", 297);
}

// Reads a page through the worker launched at setup, whose options stay as OpenTestScanner set
// them, so it can be called again for each round.
SANE_Status ScanOnePage(ScannedPage& page)
{
    SaneScanDevice device(g_fixtures->worker, SaneWorker::kCallBound);
    const std::atomic<bool> cancel {false};
    const SANE_Status status = ReadPage(device, cancel, page);
    // SANE expects a cancel to finish a scan even after all its data has been read, before the
    // next one starts.
    if (status == SANE_STATUS_GOOD)
        device.Cancel();
    // Repeats the resolution set in OpenTestScanner; the two have to change together.
    page.dotsPerInch = 300;
    return status;
}

// True when scanimage's file holds exactly the page this program read (1 = black in both).
bool SamePage(const std::string& path, const ScannedPage& page)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    // TIFFGetField leaves the variable alone when the tag is absent, so this is also the fallback.
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Comparing the sizes first keeps the loops below within the page's rows.
    bool same = static_cast<int>(width) == page.width && static_cast<int>(height) == page.height;
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; same && y < height; ++y) {
        same = TIFFReadScanline(tif, row.data(), y) == 1;
        for (int x = 0; same && x < page.width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down
            // by 5.
            const bool set = (row[x / 8] >> (7 - x % 8)) & 1;
            const bool black = photometric == PHOTOMETRIC_MINISWHITE ? set : !set;
            // The page's rows are stepped by its own bytesPerLine, which need not equal the TIFF's
            // scanline size.
            const uint8_t ours = page.rows[static_cast<size_t>(y) * page.bytesPerLine + x / 8];
            same = black == (((ours >> (7 - x % 8)) & 1) != 0);
        }
    }
    TIFFClose(tif);
    return same;
}

// Scans the page, packs it, and has scanimage write the same page to raw.tif. Any failure or
// differing pixel returns false, so the timings are compared only on identical input.
bool SetUpFixtures()
{
    g_fixtures = new Fixtures;
    if (!OpenTestScanner(*g_fixtures) || ScanOnePage(g_fixtures->page) != SANE_STATUS_GOOD)
        return false;
    g_fixtures->dib.resize(PackedDibSize(g_fixtures->page));
    WritePackedDib(g_fixtures->page, g_fixtures->dib.data());
    g_fixtures->rawTif = PathIn("raw.tif");
    // Run offers no redirection, so a shell is needed to send scanimage's output to the file.
    const std::string command = "scanimage " + std::string(kScanimageOptions) + " > '" + g_fixtures->rawTif + "'";
    if (Run({"sh", "-c", command}) != 0 || !SamePage(g_fixtures->rawTif, g_fixtures->page))
        return false;
    std::printf("scanimage and this program read the same %d x %d page\n", g_fixtures->page.width,
                g_fixtures->page.height);
    return true;
}

void BM_NativeTransferPack(benchmark::State& state)
{
    // Allocated outside the loop, so that only the packing is timed.
    std::vector<uint8_t> dib(PackedDibSize(g_fixtures->page));
    for (auto _ : state) {
        WritePackedDib(g_fixtures->page, dib.data());
        benchmark::DoNotOptimize(dib.data());
    }
}
BENCHMARK(BM_NativeTransferPack)->Unit(benchmark::kMillisecond);

void BM_NativeTransferToPageImage(benchmark::State& state)
{
    std::vector<uint8_t> dib(PackedDibSize(g_fixtures->page));
    for (auto _ : state) {
        WritePackedDib(g_fixtures->page, dib.data());
        // A new image each round, so its creation and release are timed too; the difference to
        // BM_NativeTransferPack is the cost of the page image.
        CxImage image(CXIMAGE_FORMAT_TIF);
        image.CreateFromHANDLE(dib.data(), dib.size());
        benchmark::DoNotOptimize(image.GetWidth());
    }
}
BENCHMARK(BM_NativeTransferToPageImage)->Unit(benchmark::kMillisecond);

void BM_OursG4Step(benchmark::State& state)
{
    CxImage image(CXIMAGE_FORMAT_TIF);
    // The image is built once before timing starts, which leaves only Save in the loop. Each round
    // writes to the same target.
    image.CreateFromHANDLE(g_fixtures->dib.data(), g_fixtures->dib.size());
    const std::string target = PathIn("ours.tif");
    for (auto _ : state)
        image.Save(target, CXIMAGE_FORMAT_TIF);
    state.counters["bytes"] = static_cast<double>(FileSize(target));
}
BENCHMARK(BM_OursG4Step)->Unit(benchmark::kMillisecond);

void BM_TiffcpG4Step(benchmark::State& state)
{
    const std::string target = PathIn("tiffcp.tif");
    for (auto _ : state)
        if (Run({"tiffcp", "-c", "g4", g_fixtures->rawTif, target}) != 0)
            state.SkipWithError("tiffcp failed");
    state.counters["bytes"] = static_cast<double>(FileSize(target));
}
// The work happens in a child process, whose processor time is not counted for this one. Without
// real time the library would judge the rounds far too short and run too many of them.
BENCHMARK(BM_TiffcpG4Step)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OursScanToG4File(benchmark::State& state)
{
    const std::string target = PathIn("ours-scan.tif");
    // Kept across rounds: with pages of equal size, only the first resize allocates.
    std::vector<uint8_t> dib;
    for (auto _ : state) {
        ScannedPage page;
        if (ScanOnePage(page) != SANE_STATUS_GOOD) {
            state.SkipWithError("scan failed");
            break;
        }
        dib.resize(PackedDibSize(page));
        WritePackedDib(page, dib.data());
        CxImage image(CXIMAGE_FORMAT_TIF);
        image.CreateFromHANDLE(dib.data(), dib.size());
        image.Save(target, CXIMAGE_FORMAT_TIF);
    }
    state.counters["bytes"] = static_cast<double>(FileSize(target));
}
// Real time, because waiting for the scanner's data does not show in this process's CPU time.
BENCHMARK(BM_OursScanToG4File)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanimageThenTiffcp(benchmark::State& state)
{
    const std::string raw = PathIn("script-raw.tif");
    const std::string target = PathIn("script.tif");
    // With && tiffcp runs only after scanimage succeeded, and the shell's exit code reports a
    // failure of either. Both programs start afresh each round, whereas BM_OursScanToG4File reuses
    // a running worker.
    const std::string command = "scanimage " + std::string(kScanimageOptions) + " > '" + raw + "' && tiffcp -c g4 '"
        + raw + "' '" + target + "'";
    for (auto _ : state)
        if (Run({"sh", "-c", command}) != 0)
            state.SkipWithError("script failed");
    state.counters["bytes"] = static_cast<double>(FileSize(target));
}
BENCHMARK(BM_ScanimageThenTiffcp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Written out instead of BENCHMARK_MAIN because the benchmarks use g_fixtures unchecked, so setup
// has to succeed before any of them runs.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!SetUpFixtures()) {
        std::fprintf(stderr, "SANE's test scanner or scanimage is not available, or they disagree on the page\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // Deleted only after the last benchmark; this also removes the temporary folder with the TIFF
    // files.
    delete g_fixtures;
    benchmark::Shutdown();
    return 0;
}
