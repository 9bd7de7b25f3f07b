// Loading the supplier list at start-up: the whole LoadSuppliers (connect, query, every row
// into the map, the log lines) against mdb-export reading the same Jet file in the same run,
// and the same load from SQLite files of 5000 and 20000 rows to see that it grows linearly.
#include "suppliers/CBase_ADO.h"
#include "app/CScannerApp.h"
#include "ExeDir.h"
#include "app/Log.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

extern char** environ;

namespace {
namespace fs = std::filesystem;

// A program folder with Data/<name>, pointed to by GetExeDir while it lives.
class BenchFolder {
public:
    BenchFolder()
    {
        char pattern[] = "/tmp/bench-suppliers-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        m_path = pattern;
        fs::create_directory(m_path / "Data");
        SetExeDirOverride(m_path.string());
    }
    ~BenchFolder()
    {
        SetExeDirOverride({});
        fs::remove_all(m_path);
    }
    fs::path DataFile(const std::string& name) const { return m_path / "Data" / name; }

private:
    fs::path m_path;
};

void MakeSqliteSuppliers(const fs::path& path, int rows)
{
    const std::string command = "sqlite3 -bail '" + path.string() + "'";
    FILE* shell = popen(command.c_str(), "w");
    if (!shell)
        throw std::runtime_error("cannot run sqlite3");
    // The same rows as the Jet fixture's formula.
    std::fprintf(shell,
                 "CREATE TABLE Customers(NAID INTEGER, NABusName VARCHAR(50), NAUserRef VARCHAR(10), "
                 "NARecType VARCHAR(5), NASeq VARCHAR(10), NASimplexScanning BOOLEAN, NAScanning INTEGER);\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d)\n"
                 "INSERT INTO Customers SELECT i, printf('Supplier %%04d Ltd', i), printf('SUP%%05d', i),\n"
                 "  CASE i %% 4 WHEN 1 THEN 'S' WHEN 2 THEN 'CS' WHEN 3 THEN 'SX' ELSE 'C' END,\n"
                 "  CAST(i AS TEXT), i %% 2, CASE i %% 2 WHEN 1 THEN 300 ELSE 301 END FROM n;\n",
                 rows);
    if (pclose(shell) != 0)
        throw std::runtime_error("sqlite3 failed");
}

// With countShutdown the freeing of the handles at the end of start-up is timed too.
void LoadSuppliers(benchmark::State& state, const std::string& dbName, int rows, bool countShutdown = false)
{
    CScannerApp& app = GetScannerApp();
    app.m_bAccountsMode = false;
    app.m_strDbPath = "Data/" + dbName;
    SetLogClock([] { return std::time_t(1710495005); });
    for (auto _ : state) {
        if (!app.LoadSuppliers())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(app.m_suppliers.size());
        // Every load connects afresh, as start-up does; the handles are freed only when
        // start-up ends, so that is not part of the wait for the list.
        if (!countShutdown)
            state.PauseTiming();
        CBase_ADO::Shutdown();
        if (!countShutdown)
            state.ResumeTiming();
    }
    CBase_ADO::Shutdown();
    SetLogClock({});
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["suppliers"] = static_cast<double>(app.m_suppliers.size());
}

void BM_LoadSuppliers_Jet5000(benchmark::State& state)
{
    BenchFolder folder;
    fs::copy_file(fs::path(FIXTURES_DIR) / "suppliers-many.mdb", folder.DataFile("Farm.mdb"));
    LoadSuppliers(state, "Farm.mdb", 5000);
}

void BM_LoadSuppliersAndFree_Jet5000(benchmark::State& state)
{
    BenchFolder folder;
    fs::copy_file(fs::path(FIXTURES_DIR) / "suppliers-many.mdb", folder.DataFile("Farm.mdb"));
    LoadSuppliers(state, "Farm.mdb", 5000, true);
}

void BM_MdbExport_Jet5000(benchmark::State& state)
{
    const std::string file = std::string(FIXTURES_DIR) + "/suppliers-many.mdb";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("mdb-export"), const_cast<char*>(file.c_str()),
                    const_cast<char*>("Customers"), nullptr};
    double childCpuMs = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        rusage usage {};
        if (posix_spawnp(&pid, "mdb-export", &actions, nullptr, argv, environ) != 0 ||
            wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("mdb-export failed");
        childCpuMs += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetItemsProcessed(state.iterations() * 5000);
    // The child's own processor time, to set beside the CPU column of the in-process loads.
    state.counters["child_cpu_ms"] = childCpuMs / static_cast<double>(state.iterations());
}

void BM_LoadSuppliers_Sqlite(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    BenchFolder folder;
    MakeSqliteSuppliers(folder.DataFile("Farm.db"), rows);
    LoadSuppliers(state, "Farm.db", rows);
}
}

BENCHMARK(BM_LoadSuppliers_Jet5000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSuppliersAndFree_Jet5000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MdbExport_Jet5000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSuppliers_Sqlite)->Arg(5000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
