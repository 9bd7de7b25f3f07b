// Page images on an A4 page at 300 dpi (2480 x 3508, 1 bit), a text-like page and a blank one:
//  - storing and loading a page as Group 4 TIFF, against plain libtiff encoding and decoding the
//    same bits and against ImageMagick's convert writing the same Group 4 file;
//  - showing a page smoothed (copy, 24 bits and 3x3 filter in one pass or in two steps), against a
//    memcpy of the 24-bit buffer;
//  - the screen renderings a preview pane draws from;
//  - the peak resident size of a page map of 200 pages against their 1-bit size
//    (measured in a child process so nothing else in this program inflates the peak).
#include "CxImage.h"
#include "PageFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int32_t kSmoothing[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
constexpr int kPageMapPages = 200;

struct Fixtures {
    QTemporaryDir dir;
    CxImage text;
    CxImage blank;
    std::string textTif;
    std::string blankTif;
    std::string textPbm;
    std::string blankPbm;
    // The text page's bits as libtiff hands them over: MinIsWhite rows, 310 bytes each.
    std::vector<uint8_t> textBits;
    std::vector<uint8_t> blankBits;
};

Fixtures* g_fixtures = nullptr;

std::string PathIn(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

std::vector<uint8_t> ReadStrip(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return {};
    std::vector<uint8_t> bits(size_t(TIFFStripSize(tif)));
    TIFFReadEncodedStrip(tif, 0, bits.data(), tmsize_t(bits.size()));
    TIFFClose(tif);
    return bits;
}

void MakeFixtures()
{
    // Fonts for the text page need a GUI application; offscreen needs no display.
    static int argc = 1;
    static char name[] = "bench_imaging";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    static Fixtures fixtures;
    fixtures.text = TextPage();
    fixtures.blank = BlankPage();
    fixtures.textTif = PathIn(fixtures.dir, "text.tif");
    fixtures.blankTif = PathIn(fixtures.dir, "blank.tif");
    CxImage(fixtures.text).Save(fixtures.textTif);
    CxImage(fixtures.blank).Save(fixtures.blankTif);
    fixtures.textPbm = PathIn(fixtures.dir, "text.pbm");
    fixtures.blankPbm = PathIn(fixtures.dir, "blank.pbm");
    fixtures.text.ToQImage().convertToFormat(QImage::Format_Mono).save(QString::fromStdString(fixtures.textPbm), "PBM");
    fixtures.blank.ToQImage().convertToFormat(QImage::Format_Mono).save(QString::fromStdString(fixtures.blankPbm), "PBM");
    fixtures.textBits = ReadStrip(fixtures.textTif);
    fixtures.blankBits = ReadStrip(fixtures.blankTif);
    g_fixtures = &fixtures;
}

const Fixtures& TheFixtures()
{
    if (!g_fixtures)
        MakeFixtures();
    return *g_fixtures;
}

const CxImage& Page(int which)
{
    TheFixtures();
    return which == 0 ? TheFixtures().text : TheFixtures().blank;
}

const char* PageName(int which)
{
    return which == 0 ? "text" : "blank";
}

long FileSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? long(file.tellg()) : -1;
}

// --- Group 4 store and load ---

void BM_G4Save_CxImage(benchmark::State& state)
{
    CxImage page(Page(int(state.range(0))));
    const std::string out = PathIn(TheFixtures().dir, "out_cximage.tif");
    for (auto _ : state)
        benchmark::DoNotOptimize(page.Save(out));
    state.SetLabel(PageName(int(state.range(0))));
    state.counters["bytes"] = double(FileSize(out));
}

void BM_G4Save_Libtiff(benchmark::State& state)
{
    const std::vector<uint8_t>& bits = state.range(0) == 0 ? TheFixtures().textBits : TheFixtures().blankBits;
    const std::string out = PathIn(TheFixtures().dir, "out_libtiff.tif");
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(out.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kA4Width300);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kA4Height300);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kA4Height300);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(bits.data()), tmsize_t(bits.size()));
        TIFFClose(tif);
    }
    state.SetLabel(PageName(int(state.range(0))));
    state.counters["bytes"] = double(FileSize(out));
}

std::string ConvertProgram()
{
    // The real ImageMagick 6 binary, not a wrapper that may stand before it on the path.
    for (const char* name : {"convert-im6.q16", "convert-im6", "convert"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found.toStdString();
    }
    return {};
}

void BM_G4Save_ImageMagick(benchmark::State& state)
{
    const std::string program = ConvertProgram();
    if (program.empty()) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    const std::string& in = state.range(0) == 0 ? TheFixtures().textPbm : TheFixtures().blankPbm;
    const std::string out = PathIn(TheFixtures().dir, "out_magick.tif");
    const std::string command = "'" + program + "' '" + in + "' -compress Group4 '" + out + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    state.SetLabel(PageName(int(state.range(0))));
    state.counters["bytes"] = double(FileSize(out));
}

void BM_G4Load_CxImage(benchmark::State& state)
{
    const std::string& in = state.range(0) == 0 ? TheFixtures().textTif : TheFixtures().blankTif;
    for (auto _ : state) {
        CxImage page(CXIMAGE_FORMAT_TIF);
        benchmark::DoNotOptimize(page.Load(in));
    }
    state.SetLabel(PageName(int(state.range(0))));
}

void BM_G4Load_Libtiff(benchmark::State& state)
{
    const std::string& in = state.range(0) == 0 ? TheFixtures().textTif : TheFixtures().blankTif;
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(in.c_str(), "r");
        const tmsize_t size = TIFFStripSize(tif);
        std::unique_ptr<uint8_t[]> bits(new uint8_t[size_t(size)]);
        benchmark::DoNotOptimize(TIFFReadEncodedStrip(tif, 0, bits.get(), size));
        TIFFClose(tif);
    }
    state.SetLabel(PageName(int(state.range(0))));
}

// --- show smoothed ---

// As the panes do it: raised and filtered in one pass.
void BM_ShowSmoothed(benchmark::State& state)
{
    const CxImage& page = Page(int(state.range(0)));
    for (auto _ : state) {
        CxImage display(page);
        display.IncreaseBppFiltered(24, kSmoothing, 3, 16, 0);
        benchmark::DoNotOptimize(display.GetBpp());
    }
    state.SetLabel(PageName(int(state.range(0))));
}

// The same pixels in two steps, each over the whole page.
void BM_ShowSmoothed_TwoSteps(benchmark::State& state)
{
    const CxImage& page = Page(int(state.range(0)));
    for (auto _ : state) {
        CxImage display(page);
        display.IncreaseBpp(24);
        display.Filter(kSmoothing, 3, 16, 0);
        benchmark::DoNotOptimize(display.GetBpp());
    }
    state.SetLabel(PageName(int(state.range(0))));
}

void BM_ShowSmoothed_CopyOnly(benchmark::State& state)
{
    for (auto _ : state) {
        CxImage display(TheFixtures().text);
        benchmark::DoNotOptimize(display.GetBpp());
    }
}

void BM_ShowSmoothed_IncreaseBpp24(benchmark::State& state)
{
    for (auto _ : state) {
        CxImage display(TheFixtures().text);
        display.IncreaseBpp(24);
        benchmark::DoNotOptimize(display.GetBpp());
    }
}

void BM_ShowSmoothed_FilterOnly(benchmark::State& state)
{
    CxImage display(TheFixtures().text);
    display.IncreaseBpp(24);
    for (auto _ : state)
        display.Filter(kSmoothing, 3, 16, 0);  // filtering again costs the same
}

// The reference: one plain copy of the same 24-bit page (26 MB).
void BM_Memcpy24BitPage(benchmark::State& state)
{
    const size_t size = size_t((kA4Width300 * 3 + 3) / 4 * 4) * kA4Height300;
    std::vector<uint8_t> from(size, 0x55);
    std::vector<uint8_t> to(size, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// --- screen renderings ---

void BM_RenderFitted(benchmark::State& state)
{
    CxImage page(TheFixtures().text);
    if (state.range(0) == 24) {
        page.IncreaseBpp(24);
        page.Filter(kSmoothing, 3, 16, 0);
    }
    // An 800 x 900 pane fits the page at about 0.25.
    const float scale = 890.0f / float(kA4Height300);
    for (auto _ : state)
        benchmark::DoNotOptimize(page.RenderScaled(scale));
    state.SetLabel(state.range(0) == 24 ? "smoothed" : "1 bit");
}

void BM_RenderZoomedPane(benchmark::State& state)
{
    CxImage page(TheFixtures().text);
    if (state.range(0) == 24) {
        page.IncreaseBpp(24);
        page.Filter(kSmoothing, 3, 16, 0);
    }
    // One Ctrl+wheel step above a fit of 1.0: the visible 800 x 900 part at 1.25.
    for (auto _ : state)
        benchmark::DoNotOptimize(page.RenderScaled(1.25f, QRect(1000, 1500, 800, 900)));
    state.SetLabel(state.range(0) == 24 ? "smoothed" : "1 bit");
}

void BM_ToQImage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TheFixtures().text.ToQImage());
}

// --- page map memory ---

long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length + 1);
    }
    return -1;
}

// Runs in a fresh copy of this program: loads the page 200 times into a page map, as the linker
// fills its scan map (load, then a copy into the map), and reports the resident sizes.
int PageMapChild(const char* tif)
{
    const long before = StatusKilobytes("VmRSS");
    std::map<int32_t, CxImage> pageMap;
    for (int32_t k = 0; k < kPageMapPages; ++k) {
        CxImage page(CXIMAGE_FORMAT_TIF);
        if (!page.Load(tif))
            return 1;
        pageMap.emplace(k, page);
    }
    const long peak = StatusKilobytes("VmHWM");
    std::printf("%ld %ld\n", before, peak);
    return 0;
}

constexpr char kPageMapVariable[] = "BENCH_IMAGING_PAGE_MAP";

// The copy is told by its environment; it measures and ends before the benchmarks start.
[[maybe_unused]] const bool g_pageMapChild = [] {
    if (const char* tif = std::getenv(kPageMapVariable)) {
        const int result = PageMapChild(tif);
        std::fflush(stdout);
        std::_Exit(result);
    }
    return false;
}();

void BM_PageMap200Pages(benchmark::State& state)
{
    const std::string command = std::string(kPageMapVariable) + "='" + TheFixtures().textTif + "' '/proc/"
                                + std::to_string(getpid()) + "/exe'";
    long before = 0;
    long peak = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%ld %ld", &before, &peak) != 2) {
            state.SkipWithError("page map child failed");
            if (child)
                pclose(child);
            return;
        }
        pclose(child);
    }
    const double oneBitKilobytes = double(kPageMapPages) * ((kA4Width300 + 31) / 32 * 4) * kA4Height300 / 1024.0;
    state.counters["one_bit_MB"] = oneBitKilobytes / 1024.0;
    state.counters["peak_rss_MB"] = double(peak) / 1024.0;
    state.counters["growth_MB"] = double(peak - before) / 1024.0;
    state.counters["peak_ratio"] = double(peak) / oneBitKilobytes;
    state.counters["growth_ratio"] = double(peak - before) / oneBitKilobytes;
}

}  // namespace

BENCHMARK(BM_G4Save_CxImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4Save_Libtiff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4Save_ImageMagick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_G4Load_CxImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4Load_Libtiff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowSmoothed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowSmoothed_TwoSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowSmoothed_CopyOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowSmoothed_IncreaseBpp24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowSmoothed_FilterOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy24BitPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFitted)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderZoomedPane)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToQImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageMap200Pages)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
