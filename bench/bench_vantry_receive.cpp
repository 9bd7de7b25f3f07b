// A 20 MB package received by the sync dialog from the reference listener on loopback, with the
// timeouts file an installation ships. The protocol allows one read of at most 5000 bytes per data
// tick, so the bound is 5000 bytes per WaitingForData interval; the counters give the throughput
// side by side with that bound, and its share of it.
#include "app/CMobile_VantryApp.h"
#include "settings/TimeoutsFile.h"
#include "sync/CMobile_VantryDlg.h"

#include "IsolatedNetwork.h"
#include "SyncListenerProcess.h"
#include "TempProgramFolder.h"
#include "ZipBuilder.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

namespace {
constexpr size_t kPackageSize = 20 * 1024 * 1024;
constexpr double kReadBytesPerTick = 5000;

std::string RandomBytes(size_t size)
{
    std::mt19937 random(20);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Seconds from the listener's record line that holds marker (its first field is the time).
double TimeOf(const std::string& record, const std::string& marker)
{
    const size_t at = record.find(marker);
    if (at == std::string::npos)
        return -1;
    const size_t lineStart = record.rfind('\n', at);
    return std::stod(record.substr(lineStart == std::string::npos ? 0 : lineStart + 1));
}

// The program's own event loop: a test pump that sleeps between passes would delay every tick.
void RunUntilSyncEnds(const CMobile_VantryDlg& dialog)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!dialog.m_bSyncInProgress)
            loop.quit();
    });
    check.start(50);
    loop.exec();
}

void BM_ReceivePackage20MB(benchmark::State& state)
{
    std::string whyNot;
    if (!EnterIsolatedNetwork(whyNot)) {
        state.SkipWithError(("needs a network namespace for the sync ports: " + whyNot).c_str());
        return;
    }
    TempProgramFolder folder;
    QFile::copy(QStringLiteral(SHIPPED_TIMEOUTS), QString::fromStdString(folder.PathOf("Parlour_Timeouts.vkn")));
    const double boundBytesPerSecond = kReadBytesPerTick * 1000 / GetConfigInt(QStringLiteral("WaitingForData"));
    folder.CopyExecutable(VANTRY_EXE);
    folder.MakeFolder("listener");
    ZipEntryPlan entry{"Herd.dat", RandomBytes(kPackageSize - 120)};
    entry.stored = true;
    WriteZip(folder.PathOf("listener/herd.zip"), {entry});
    theApp.m_strDatasetName = QStringLiteral("Farm1");
    theApp.m_strParlourType = QStringLiteral("Herringbone");
    theApp.m_strUserNo = QStringLiteral("42");
    theApp.m_str3G = QStringLiteral("0");
    theApp.m_nUniqueId = 1234;
    const qint64 size = QFileInfo(QString::fromStdString(folder.PathOf("listener/herd.zip"))).size();

    for (auto _ : state) {
        SyncListenerProcess listener;
        std::string error;
        const std::string scenario = "udp-expect HELLO-ZELVO\nudp-reply HELLO-MOBILE\naccept\n"
                                     "expect-match IDENTIFY_2\\|.*\n"
                                     "serve listener/herd.zip herd.zip Data 100000\nexpect MORE_DATA|\n"
                                     "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";
        if (!listener.Start(scenario, folder.Path(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        CMobile_VantryDlg dialog;
        dialog.show();
        dialog.m_syncButton->click();
        RunUntilSyncEnds(dialog);
        const std::string verdict = listener.Verdict(10000);
        if (verdict != "PASS") {
            state.SkipWithError(verdict.c_str());
            return;
        }
        const std::string record = listener.Record();
        const double seconds = TimeOf(record, "MORE_DATA|") - TimeOf(record, "DATA_START|herd.zip");
        state.SetIterationTime(seconds);
        state.counters["bytes_per_s"] = static_cast<double>(size) / seconds;
        state.counters["bound_bytes_per_s"] = boundBytesPerSecond;
        state.counters["share_of_bound"] = static_cast<double>(size) / seconds / boundBytesPerSecond;
    }
}
}

BENCHMARK(BM_ReceivePackage20MB)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
