// A received package unpacked and a milk file zipped: our zip layer against the unzip and zip
// tools on the same input, in one run.
#include "CUnzipper.h"
#include "CZipper.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace {
constexpr int kPackageFiles = 500;
constexpr size_t kPackageFileSize = 100 * 1024;  // 500 files: 50 MB
constexpr size_t kMilkSize = 20 * 1024 * 1024;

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
    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
};

// A 50 MB package of 500 files made by the zip tool, created once.
const Workspace& Package()
{
    static std::unique_ptr<Workspace> workspace;
    if (!workspace) {
        workspace = std::make_unique<Workspace>();
        QDir().mkpath(QString::fromStdString(workspace->Path("src/data")));
        for (int i = 0; i < kPackageFiles; ++i)
            std::ofstream(workspace->Path("src/data/file" + std::to_string(i) + ".dat"), std::ios::binary)
                << RecordBytes(kPackageFileSize, static_cast<unsigned>(i));
        Run("cd '" + workspace->Path("src") + "' && zip -q -r ../package.zip data");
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

void BM_UnpackPackage_Ours(benchmark::State& state)
{
    const Workspace& package = Package();
    const std::string out = package.Path("ours");
    for (auto _ : state) {
        state.PauseTiming();
        FreshFolder(out);
        state.ResumeTiming();
        CUnzipper unzipper;
        if (!unzipper.OpenZip(package.Path("package.zip")) || !unzipper.UnzipTo(out))
            state.SkipWithError("unpacking failed");
    }
    state.SetBytesProcessed(state.iterations() * kPackageFiles * static_cast<int64_t>(kPackageFileSize));
}

void BM_UnpackPackage_UnzipTool(benchmark::State& state)
{
    const Workspace& package = Package();
    const std::string out = package.Path("tool");
    for (auto _ : state) {
        state.PauseTiming();
        FreshFolder(out);
        state.ResumeTiming();
        Run("unzip -q '" + package.Path("package.zip") + "' -d '" + out + "'");
    }
    state.SetBytesProcessed(state.iterations() * kPackageFiles * static_cast<int64_t>(kPackageFileSize));
}

void BM_ZipMilkFile_Ours(benchmark::State& state)
{
    const Workspace& milk = MilkFile();
    for (auto _ : state) {
        std::string archive;
        if (!CZipper::ZipFile(milk.Path("MILK.DAT"), archive))
            state.SkipWithError("zipping failed");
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

BENCHMARK(BM_UnpackPackage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_UnpackPackage_UnzipTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ZipMilkFile_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ZipMilkFile_ZipTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_MAIN();
