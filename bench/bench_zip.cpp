// A received package unpacked and a milk file zipped: our zip layer against the unzip and zip
// tools on the same input, in one run. The unpack goal: at most 0.8 of unzip's time on every
// package unpacked into a fresh folder (the "ratio" counter). Over a copy of itself, the figure shows
// what placing the package whole costs: each replaced file is swapped with its new one and then
// removed, where unzip overwrites it.
#include "CUnzipper.h"
#include "CZipper.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>

namespace {
constexpr int kPackageFiles = 500;
constexpr size_t kPackageFileSize = 100 * 1024;  // 500 files: 50 MB
constexpr size_t kMilkSize = 20 * 1024 * 1024;
constexpr int kSmallFileFolders = 50;
constexpr int kSmallFilesPerFolder = 200;  // 10,000 files

// Record-like text that deflates to about half, as data files and milk records do.
std::string RecordBytes(size_t size, unsigned seed)
{
    static const char alphabet[] = "0123456789,.;ABCDEF";
    std::mt19937 random(seed);
    std::string bytes(size, '\n');
    for (size_t i = 0; i < size; ++i) {
        if (i % 64 != 63)
            bytes[i] = alphabet[random() % (sizeof alphabet - 1)];
    }
    return bytes;
}

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

struct Workspace {
    QTemporaryDir dir;
    int64_t contentBytes = 0;
    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
};

void WriteSource(Workspace& workspace, const std::string& name, size_t size, unsigned seed)
{
    std::ofstream(workspace.Path("src/data/" + name), std::ios::binary) << RecordBytes(size, seed);
    workspace.contentBytes += static_cast<int64_t>(size);
}

// A package made by the zip tool from files of the given sizes, created once per shape.
std::unique_ptr<Workspace> MakePackage(int files, size_t fileSize)
{
    auto workspace = std::make_unique<Workspace>();
    QDir().mkpath(QString::fromStdString(workspace->Path("src/data")));
    for (int i = 0; i < files; ++i)
        WriteSource(*workspace, "file" + std::to_string(i) + ".dat", fileSize, static_cast<unsigned>(i));
    Run("cd '" + workspace->Path("src") + "' && zip -q -r ../package.zip data");
    return workspace;
}

// 500 files of 100 KiB: 50 MB.
const Workspace& ManyFilesPackage()
{
    static const std::unique_ptr<Workspace> workspace = MakePackage(kPackageFiles, kPackageFileSize);
    return *workspace;
}

// The same 50 MB in one file.
const Workspace& OneLargeFilePackage()
{
    static const std::unique_ptr<Workspace> workspace = MakePackage(1, kPackageFiles * kPackageFileSize);
    return *workspace;
}

// 10,000 files of 0 to 63 bytes, a quarter of them empty, in 50 folders; as `zip -D` writes them,
// the archive holds no folder entries.
const Workspace& ManySmallFilesPackage()
{
    static std::unique_ptr<Workspace> workspace;
    if (!workspace) {
        workspace = std::make_unique<Workspace>();
        for (int folder = 0; folder < kSmallFileFolders; ++folder) {
            const std::string name = "folder" + std::to_string(folder);
            QDir().mkpath(QString::fromStdString(workspace->Path("src/data/" + name)));
            for (int i = 0; i < kSmallFilesPerFolder; ++i)
                WriteSource(*workspace, name + "/f" + std::to_string(i) + ".dat", static_cast<size_t>(i % 4 ? i % 64 : 0),
                            static_cast<unsigned>(folder * kSmallFilesPerFolder + i));
        }
        Run("cd '" + workspace->Path("src") + "' && zip -q -r -D ../package.zip data");
    }
    return *workspace;
}

const Workspace& MilkFile()
{
    static std::unique_ptr<Workspace> workspace;
    if (!workspace) {
        workspace = std::make_unique<Workspace>();
        std::ofstream(workspace->Path("MILK.DAT"), std::ios::binary) << RecordBytes(kMilkSize, 7);
    }
    return *workspace;
}

void FreshFolder(const std::string& path)
{
    QDir(QString::fromStdString(path)).removeRecursively();
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our unpack and `unzip -o` on the same package side by side: each iteration runs both, in turns
// first, into fresh folders (or over what the last iteration unpacked), so both see the same machine. The time reported is ours; the
// counters hold the best of each and the ratio of the bests (ours / unzip).
void BM_Unpack_VersusUnzip(benchmark::State& state, const Workspace& (*package)(), bool overACopy = false)
{
    const Workspace& workspace = package();
    const std::string archive = workspace.Path("package.zip");
    const std::string ours = workspace.Path("ours");
    const std::string tool = workspace.Path("tool");
    double bestOurs = 1e9;
    double bestTool = 1e9;
    bool oursFirst = true;
    for (auto _ : state) {
        if (!overACopy) {
            FreshFolder(ours);
            FreshFolder(tool);
        }
        double oursSeconds = 0;
        const auto runOurs = [&] {
            oursSeconds = SecondsOf([&] {
                CUnzipper unzipper;
                if (!unzipper.OpenZip(archive) || !unzipper.UnzipTo(ours))
                    state.SkipWithError("unpacking failed");
            });
            bestOurs = std::min(bestOurs, oursSeconds);
        };
        const auto runTool = [&] {
            bestTool = std::min(bestTool, SecondsOf([&] { Run("unzip -o -q '" + archive + "' -d '" + tool + "'"); }));
        };
        if (oursFirst) {
            runOurs();
            runTool();
        } else {
            runTool();
            runOurs();
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(oursSeconds);
    }
    state.counters["ours_ms"] = bestOurs * 1000;
    state.counters["unzip_ms"] = bestTool * 1000;
    state.counters["ratio"] = bestOurs / bestTool;
    state.SetBytesProcessed(state.iterations() * workspace.contentBytes);
}

void BM_ZipMilkFile_Ours(benchmark::State& state)
{
    const Workspace& milk = MilkFile();
    for (auto _ : state) {
        std::string archive;
        if (!CZipper::ZipFile(milk.Path("MILK.DAT"), archive))
            state.SkipWithError("zipping failed");
        state.PauseTiming();
        std::remove(archive.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMilkSize));
}

void BM_ZipMilkFile_ZipTool(benchmark::State& state)
{
    const Workspace& milk = MilkFile();
    const std::string archive = milk.Path("tool.zip");
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(archive.c_str());
        state.ResumeTiming();
        Run("cd '" + milk.Path("") + "' && zip -q tool.zip MILK.DAT");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMilkSize));
}
}

BENCHMARK_CAPTURE(BM_Unpack_VersusUnzip, ManyFiles, ManyFilesPackage)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_Unpack_VersusUnzip, OneLargeFile, OneLargeFilePackage)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_Unpack_VersusUnzip, ManySmallFiles, ManySmallFilesPackage)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_Unpack_VersusUnzip, ManySmallFilesOverACopy, ManySmallFilesPackage, true)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ZipMilkFile_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ZipMilkFile_ZipTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_MAIN();
