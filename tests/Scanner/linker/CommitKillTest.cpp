#include "TempProgramFolder.h"
#include "store/DocumentStore.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>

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

// A tmpfs mounted over a folder in a mount namespace of its own, held by a sleeping process. The
// folder and everything else are reached through /proc/<holder>/root, where the folder lies on
// another file system than its parent: a move between them is a copy.
class PrivateTmpfs {
public:
    explicit PrivateTmpfs(const std::string& mountPoint)
    {
        m_holder.setProcessChannelMode(QProcess::MergedChannels);
        m_holder.start("unshare", {"-m", "--propagation", "private", "sh", "-c",
                                   "mount -t tmpfs -o size=256m tmpfs \"$0\" && echo mounted && exec sleep 3600",
                                   QString::fromStdString(mountPoint)});
        if (!m_holder.waitForStarted(60000)) {
            m_error = "unshare cannot be started";
            return;
        }
        QByteArray said;
        while (!said.contains("mounted") && m_holder.waitForReadyRead(60000))
            said += m_holder.readAll();
        m_mounted = said.contains("mounted");
        if (!m_mounted)
            m_error = said.trimmed().toStdString();
    }
    ~PrivateTmpfs()
    {
        m_holder.kill();
        m_holder.waitForFinished(60000);
    }
    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }
    std::string Seen(const std::string& path) const
    {
        return "/proc/" + std::to_string(m_holder.processId()) + "/root" + path;
    }

private:
    QProcess m_holder;
    bool m_mounted = false;
    std::string m_error;
};

bool ReadWhole(const std::string& path, std::string& content)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll().toStdString();
    return true;
}

dev_t DeviceOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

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
        ASSERT_TRUE(child.waitForReadyRead(60000));
        const auto ready = std::chrono::steady_clock::now();
        while (!child.readAllStandardOutput().contains("done"))
            ASSERT_TRUE(child.waitForReadyRead(60000));
        commitTime = std::chrono::steady_clock::now() - ready;
        ASSERT_TRUE(child.waitForFinished(60000));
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
        ASSERT_TRUE(child.waitForReadyRead(60000));
        SpinFor(std::chrono::nanoseconds(delay(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));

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

// Processed on a file system of its own: every move is a copy into the invoice folder and an
// unlink. Whatever instant the program dies at, each page is whole wherever it stands under its
// name, and the next commit of the same pages finishes the job.
TEST(CommitKillTest, AcrossFileSystemsEveryPageStaysWholeAndTheNextCommitFinishes)
{
    constexpr int kBigPages = 20;
    constexpr size_t kBigPageBytes = 300 * 1024;
    const auto bigPage = [](int i) {
        std::string content(kBigPageBytes, '\0');
        for (size_t k = 0; k < content.size(); ++k)
            content[k] = static_cast<char>((k * 13 + static_cast<size_t>(i) * 101 + k / 4096) & 0xFF);
        return content;
    };
    TempProgramFolder folder;
    folder.MakeFolder("Unprocessed");
    folder.MakeFolder("Processed");
    const PrivateTmpfs tmpfs(folder.PathOf("Processed"));
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs of our own in a private mount namespace (needs root and unshare): "
                     << tmpfs.Error();
    ASSERT_NE(DeviceOf(tmpfs.Seen(folder.PathOf("Processed"))), DeviceOf(tmpfs.Seen(folder.PathOf("Unprocessed"))));

    const auto runChild = [](QProcess& child, const std::string& from, const std::string& to) {
        child.start(COMMIT_CHILD_PATH, {QString::fromStdString(from), QString::fromStdString(to)});
    };
    std::mt19937 random(20240517);
    std::chrono::nanoseconds commitTime{};
    int torn = 0, inBoth = 0, partial = 0;
    for (int run = 0; run <= kRuns; ++run) {
        const std::string supplier = "Unprocessed/42-Acme " + std::to_string(run);
        const std::string invoice = "Processed/INV " + std::to_string(run);
        folder.MakeFolder(supplier);
        for (int i = 0; i < kBigPages; ++i)
            folder.WriteFile(supplier + "/" + PageName(i), bigPage(i));
        const std::string from = tmpfs.Seen(folder.PathOf(supplier));
        const std::string to = tmpfs.Seen(folder.PathOf(invoice));
        ASSERT_EQ(mkdir(to.c_str(), 0777), 0);

        QProcess child;
        runChild(child, from, to);
        ASSERT_TRUE(child.waitForReadyRead(60000));
        const auto ready = std::chrono::steady_clock::now();
        if (run == 0) {
            // The first run goes to the end and times the commit.
            ASSERT_TRUE(child.waitForFinished(60000));
            commitTime = std::chrono::steady_clock::now() - ready;
            ASSERT_EQ(child.exitCode(), 0);
        } else {
            SpinFor(std::chrono::nanoseconds(
                std::uniform_int_distribution<long long>(0, commitTime.count())(random)));
            child.kill();
            ASSERT_TRUE(child.waitForFinished(60000));
        }

        int moved = 0;
        for (int i = 0; i < kBigPages; ++i) {
            std::string left, copied;
            const bool isLeft = ReadWhole(from + "/" + PageName(i), left);
            const bool isCopied = ReadWhole(to + "/" + PageName(i), copied);
            ASSERT_TRUE(isLeft || isCopied) << "run " << run << ": " << PageName(i) << " is lost";
            torn += (isLeft && left != bigPage(i)) || (isCopied && copied != bigPage(i)) ? 1 : 0;
            EXPECT_TRUE(!isCopied || copied == bigPage(i)) << "run " << run << ": " << PageName(i) << " torn";
            EXPECT_TRUE(!isLeft || left == bigPage(i)) << "run " << run << ": " << PageName(i) << " damaged";
            inBoth += isLeft && isCopied ? 1 : 0;
            moved += isCopied ? 1 : 0;
        }
        partial += moved > 0 && moved < kBigPages ? 1 : 0;
        // Whatever an interrupted copy left is no page of the invoice.
        for (const std::string& name : ListPageFiles(to))
            EXPECT_EQ(name.substr(0, 20), "2024-05-03 10-00-00-") << "run " << run << ": " << name;

        // The host commits the same pages again: everything ends in the invoice folder, whole.
        QProcess again;
        runChild(again, from, to);
        ASSERT_TRUE(again.waitForFinished(60000));
        EXPECT_EQ(again.exitCode(), 0) << "run " << run;
        EXPECT_TRUE(ListPageFiles(from).empty()) << "run " << run;
        for (int i = 0; i < kBigPages; ++i) {
            std::string copied;
            EXPECT_TRUE(ReadWhole(to + "/" + PageName(i), copied) && copied == bigPage(i))
                << "run " << run << ": " << PageName(i);
        }
    }
    EXPECT_EQ(torn, 0);
    RecordProperty("partial_commits", partial);
    RecordProperty("pages_in_both_places", inBoth);
    std::printf("%d of %d kills landed inside the commit; %d pages were left in both places\n", partial, kRuns,
                inBoth);
}
