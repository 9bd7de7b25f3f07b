#include "TempProgramFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <cstdio>

namespace {
constexpr int kPages = 50;
constexpr int kRuns = 20;
constexpr size_t kPageBytes = 16 * 1024;

std::string PageName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "2024-05-03 10-00-00-%03d.tif", i + 1);
    return name;
}

// Every page holds bytes of its own, so a torn or mixed-up file shows.
std::string PageContent(int i)
{
    std::string content(kPageBytes, '\0');
    for (size_t k = 0; k < content.size(); ++k)
        content[k] = static_cast<char>((k * 31 + static_cast<size_t>(i) * 7) & 0xFF);
    return content;
}

// A store with the pages in Unprocessed and an empty invoice folder.
struct CommitStore {
    TempProgramFolder folder;
    const std::string unprocessed = "Unprocessed/42-Acme";
    const std::string invoice = "Processed/42-Acme/INV 1";

    CommitStore()
    {
        folder.MakeFolder(unprocessed);
        folder.MakeFolder(invoice);
        for (int i = 0; i < kPages; ++i)
            folder.WriteFile(unprocessed + "/" + PageName(i), PageContent(i));
    }
    void Start(QProcess& child) const
    {
        child.start(COMMIT_CHILD_PATH, {QString::fromStdString(folder.PathOf(unprocessed)),
                                        QString::fromStdString(folder.PathOf(invoice))});
    }
    int Moved() const
    {
        int moved = 0;
        for (int i = 0; i < kPages; ++i)
            moved += folder.Exists(invoice + "/" + PageName(i)) ? 1 : 0;
        return moved;
    }
};

// Waits without sleeping, so the kill lands within a microsecond or so of its time.
void SpinFor(std::chrono::nanoseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
    }
}
}

TEST(CommitKillTest, NoPageIsLostWhenTheProgramIsKilledMidCommit)
{
    // How long the moves take here, from the child's "ready" to its "done".
    std::chrono::nanoseconds commitTime{};
    {
        CommitStore store;
        QProcess child;
        store.Start(child);
        ASSERT_TRUE(child.waitForReadyRead(5000));
        const auto ready = std::chrono::steady_clock::now();
        while (!child.readAllStandardOutput().contains("done"))
            ASSERT_TRUE(child.waitForReadyRead(5000));
        commitTime = std::chrono::steady_clock::now() - ready;
        ASSERT_TRUE(child.waitForFinished(5000));
        ASSERT_EQ(child.exitCode(), 0);
        ASSERT_EQ(store.Moved(), kPages);
    }

    std::mt19937 random(20240503);
    std::uniform_int_distribution<long long> delay(0, commitTime.count());
    int partial = 0;
    for (int run = 0; run < kRuns; ++run) {
        CommitStore store;
        QProcess child;
        store.Start(child);
        ASSERT_TRUE(child.waitForReadyRead(5000));
        SpinFor(std::chrono::nanoseconds(delay(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(5000));

        for (int i = 0; i < kPages; ++i) {
            const bool left = store.folder.Exists(store.unprocessed + "/" + PageName(i));
            const bool moved = store.folder.Exists(store.invoice + "/" + PageName(i));
            ASSERT_NE(left, moved) << "run " << run << ", " << PageName(i);
            const std::string& where = left ? store.unprocessed : store.invoice;
            ASSERT_EQ(store.folder.ReadFile(where + "/" + PageName(i)), PageContent(i))
                << "run " << run << ", " << PageName(i);
        }
        const int moved = store.Moved();
        partial += moved > 0 && moved < kPages ? 1 : 0;
    }
    RecordProperty("partial_commits", partial);
    std::printf("%d of %d kills landed inside the commit\n", partial, kRuns);
}
