// A 20 MB package received by the sync dialog from the reference listener on loopback. The
// protocol allows one read of at most 5000 bytes per data tick, so with the 10 ms interval the
// bound is 5000 bytes per 10 ms; the counters give the throughput and its share of that bound.
#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "IsolatedNetwork.h"
#include "SyncListenerProcess.h"
#include "TempProgramFolder.h"
#include "ZipBuilder.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

namespace {
constexpr size_t kPackageSize = 20 * 1024 * 1024;
constexpr int kTickMs = 10;
constexpr double kBoundBytesPerSecond = 5000.0 * 1000.0 / kTickMs;

const char* const kTimeouts =
    "FindListener=20\r\nListenerDiscovery=100\r\nConnectToListener=20\r\nConnectingToListener=50\r\n"
    "SendIdentify=20\r\nWaitingForData=10\r\nProcessFiles=20\r\nWaitingForExecute=50\r\nSendMilkData=20\r\n"
    "ListenerRetries=3\r\nConnectionRetries=10\r\nDataRetries=500\r\nExecuteRetries=10\r\n";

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
    folder.WriteFile("Parlour_Timeouts.vkn", kTimeouts);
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
        state.counters["share_of_bound"] = static_cast<double>(size) / seconds / kBoundBytesPerSecond;
    }
}
}

BENCHMARK(BM_ReceivePackage20MB)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
