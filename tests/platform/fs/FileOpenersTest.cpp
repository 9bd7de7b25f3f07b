#include "FileOpeners.h"
#include "ThreadWithoutCapabilities.h"
#include "UniqueFd.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {
constexpr int kWaitMs = 30000;

class FileOpenersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        std::ofstream(m_path, std::ios::binary) << "101,12.5\n";
    }
    void TearDown() override
    {
        m_holder.kill();
        m_holder.waitForFinished(kWaitMs);
    }

    UniqueFd OpenForReading() const { return UniqueFd(open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)); }

    // Another process opens the file for reading, run through prefix (a program and its
    // arguments, or none), says "open" and waits for its input to end.
    void StartHolder(const QStringList& prefix = {})
    {
        QStringList command = prefix;
        command << QStringLiteral("sh") << QStringLiteral("-c")
                << QStringLiteral("exec 3<\"$1\" && echo open && read -r ignored") << QStringLiteral("sh")
                << QString::fromStdString(m_path);
        m_holder.start(command.takeFirst(), command);
    }
    bool WaitForHolderLine(int timeoutMs)
    {
        while (!m_holder.canReadLine())
            if (!m_holder.waitForReadyRead(timeoutMs))
                return false;
        return m_holder.readLine() == "open\n";
    }

    QTemporaryDir m_dir;
    const std::string m_path = m_dir.filePath(QStringLiteral("Milk.dat")).toStdString();
    QProcess m_holder;
};
}

TEST_F(FileOpenersTest, NoneWhereThisDescriptorIsTheOnlyOne)
{
    const UniqueFd fd = OpenForReading();
    ASSERT_TRUE(fd.Valid());
    EXPECT_EQ(OtherOpenersOf(fd.Get()), OtherOpeners::None);
    EXPECT_EQ(OtherOpenersOf(fd.Get()), OtherOpeners::None) << "taken again";
}

TEST_F(FileOpenersTest, SomeWhereAnotherProcessHasItOpen)
{
    StartHolder();
    ASSERT_TRUE(WaitForHolderLine(kWaitMs));
    const UniqueFd fd = OpenForReading();
    ASSERT_TRUE(fd.Valid());
    EXPECT_EQ(OtherOpenersOf(fd.Get()), OtherOpeners::Some);
}

// An open that begins while the lease is held waits for it, and the next look sees it.
TEST_F(FileOpenersTest, AnOpenBegunUnderTheLeaseIsSeenAndWaitsUntilItGoes)
{
    UniqueFd fd = OpenForReading();
    ASSERT_TRUE(fd.Valid());
    ASSERT_EQ(OtherOpenersOf(fd.Get()), OtherOpeners::None);
    StartHolder();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (OtherOpenersOf(fd.Get()) == OtherOpeners::None && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(OtherOpenersOf(fd.Get()), OtherOpeners::Some);
    EXPECT_FALSE(WaitForHolderLine(300)) << "the open waits on the lease";
    fd.Reset();
    EXPECT_TRUE(WaitForHolderLine(kWaitMs)) << "and goes on once it is let go";
}

namespace {
// Who holds the file, for a program that may not lease it (another user's file): what it can see.
struct UnleasedCase {
    const char* label;
    QStringList holderPrefix;  // empty: nobody holds it
    OtherOpeners seen;
};

void PrintTo(const UnleasedCase& c, std::ostream* out)
{
    *out << c.label;
}

constexpr uid_t kOwner = 54321;

class UnleasedFileOpenersTest : public FileOpenersTest, public ::testing::WithParamInterface<UnleasedCase> {};
}

TEST_P(UnleasedFileOpenersTest, TheProcessesItMayLookAtTell)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    ASSERT_EQ(chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(chown(m_path.c_str(), kOwner, kOwner), 0);
    if (!GetParam().holderPrefix.isEmpty()) {
        StartHolder(GetParam().holderPrefix);
        ASSERT_TRUE(WaitForHolderLine(kWaitMs)) << m_holder.readAllStandardError().toStdString();
    }
    const ThreadWithoutCapabilities ordinaryUser;
    ASSERT_TRUE(ordinaryUser.Dropped());
    const UniqueFd fd = OpenForReading();
    ASSERT_TRUE(fd.Valid());
    ASSERT_NE(fcntl(fd.Get(), F_SETLEASE, F_WRLCK), 0) << "no lease on another user's file";
    EXPECT_EQ(OtherOpenersOf(fd.Get()), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, UnleasedFileOpenersTest,
    ::testing::Values(
        UnleasedCase{"Nobody", {}, OtherOpeners::None},
        // A process of the same user without privileges, as an ordinary user's own program is.
        UnleasedCase{"OwnUsersProcess",
                     {QStringLiteral("setpriv"), QStringLiteral("--inh-caps=-all"), QStringLiteral("--bounding-set=-all")},
                     OtherOpeners::Some},
        // The owner's process cannot be looked at: it may hold the file.
        UnleasedCase{"OwnersProcess",
                     {QStringLiteral("setpriv"), QStringLiteral("--reuid=54321"), QStringLiteral("--regid=54321"),
                      QStringLiteral("--clear-groups")},
                     OtherOpeners::Maybe}),
    [](const ::testing::TestParamInfo<UnleasedCase>& info) { return std::string(info.param.label); });
