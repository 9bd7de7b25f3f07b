// Finding a supplier's pages: our folder search (match, NTFS order) against `ls` listing the same folder.
#include "store/DocumentStore.h"

#include <QTemporaryDir>

#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {
// A supplier folder holding n page files of ten batches, created once per size.
const QTemporaryDir& SupplierFolder(int pages)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    // The first request for a size inserts a null pointer here. Because dir is a reference into
    // the map, the folder assigned below is kept, and later requests for that size reuse it.
    auto& dir = folders[pages];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < pages; ++i) {
            char name[64];
            // Day and page number together make each name unique, and consecutive files fall in
            // different batches: i = 0 gives 03-01 with 001, i = 10 gives 03-01 with 002, i = 23
            // gives 03-04 with 003.
            std::snprintf(name, sizeof name, "/2024-03-%02d 09-07-03-%03d.tif", 1 + i % 10, 1 + i / 10);
            std::ofstream(dir->path().toStdString() + name) << "x";
        }
    }
    return *dir;
}

void BM_ListPageFiles(benchmark::State& state)
{
    const std::string folder = SupplierFolder(static_cast<int>(state.range(0))).path().toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(ListPageFiles(folder));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LsProcess(benchmark::State& state)
{
    // The quotes cover only the folder, so that the shell still expands *.tif. Each round
    // therefore includes starting the shell and matching the names.
    const std::string command = "ls '" + SupplierFolder(static_cast<int>(state.range(0))).path().toStdString()
                                + "'/*.tif > /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}

BENCHMARK(BM_ListPageFiles)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsProcess)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
