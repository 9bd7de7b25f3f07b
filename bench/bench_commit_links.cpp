// COMMIT_LINKS without its reload: moving 100 linked pages into the invoice folder, never over a
// file, against a bare rename(2) loop over the same files.
#include "linker/LinkCommit.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {
// The folder pair both benchmarks work on. dir must stay the first member, because the
// initializers of the two paths read it.
struct Store {
    QTemporaryDir dir;
    std::string unprocessed = dir.path().toStdString() + "/Unprocessed";
    std::string invoice = dir.path().toStdString() + "/INV 1";
    std::vector<std::string> pages;

    explicit Store(int count)
    {
        // Only the folder and the page names are made here; the files themselves come from Refill,
        // which must run before each pass.
        std::filesystem::create_directory(unprocessed);
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/2024-05-03 10-00-00-%03d.tif", i + 1);
            pages.push_back(unprocessed + name);
        }
    }
    // Fresh pages in Unprocessed and an empty invoice folder.
    void Refill()
    {
        // A pass moves the pages away, so they are written anew each time, 100 files of 60000
        // bytes. Removing the invoice folder clears the last pass's files, so no target name is
        // taken.
        std::filesystem::remove_all(invoice);
        std::filesystem::create_directory(invoice);
        for (const std::string& page : pages)
            std::ofstream(page, std::ios::binary) << std::string(60000, 'p');
    }
};

void BM_CommitLinkedPages(benchmark::State& state)
{
    Store store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Writing the files is kept out of the measured time.
        state.PauseTiming();
        store.Refill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(CommitLinkedPages(store.pages, store.invoice, true, false, std::time(nullptr)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainRename(benchmark::State& state)
{
    Store store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        store.Refill();
        state.ResumeTiming();
        // The part from the last slash on, such as "/2024-05-03 10-00-00-001.tif", is appended to
        // the invoice folder. Both folders lie in one temporary directory.
        for (const std::string& page : store.pages)
            benchmark::DoNotOptimize(std::rename(page.c_str(), (store.invoice + page.substr(page.rfind('/'))).c_str()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}

BENCHMARK(BM_CommitLinkedPages)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRename)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
