/*
 * Exercises a per-user lock file against a second lock object, another process, and places where
 * the file cannot be made. The fixture points XDG_RUNTIME_DIR at a temporary folder for each test
 * and puts the environment back afterwards. The tests keep two outcomes apart: a lock held
 * elsewhere, which can be waited for and gives no failure text, and a lock that cannot be made,
 * which gives a reason.
 */
#include "SingleInstanceLock.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {
// A private runtime folder, so the test never meets a real program's lock.
class SingleInstanceLockTest : public ::testing::Test {
protected:
    // Both old values are read before the body changes the environment. An unset variable is kept
    // as an empty string, since std::string cannot be built from a null pointer.
    SingleInstanceLockTest() : m_old(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "")
    {
        setenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8().constData(), 1);
    }
    ~SingleInstanceLockTest() override
    {
        if (m_oldCache.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", m_oldCache.c_str(), 1);
        if (m_old.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
    }

    // flock(1) holds the lock file in another process until it is killed (--no-fork: the process
    // that holds it is the one started).
    void HoldInOtherProcess(const std::string& path)
    {
        m_holder.start(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("--no-fork"),
                                                 QString::fromStdString(path), QStringLiteral("sleep"), QStringLiteral("30")});
        // This confirms only that the process has started, not that it already holds the lock, so
        // callers must allow it a moment more.
        ASSERT_TRUE(m_holder.waitForStarted(60000));
    }

    QTemporaryDir m_dir;
    std::string m_old;
    std::string m_oldCache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    QProcess m_holder;
};
}

TEST_F(SingleInstanceLockTest, TheFirstHolderWinsUntilItLetsGo)
{
    // Held by pointer so that it can be destroyed in mid-test. Both objects live in one process,
    // so the lock must belong to the object and not to the process.
    auto first = std::make_unique<SingleInstanceLock>("Test Lock");
    SingleInstanceLock second("Test Lock");
    EXPECT_TRUE(first->IsFree());
    EXPECT_TRUE(first->Acquire());
    EXPECT_FALSE(second.IsFree());
    EXPECT_FALSE(second.Acquire());
    first.reset();
    EXPECT_TRUE(second.IsFree());
    EXPECT_TRUE(second.Acquire());
    EXPECT_EQ(second.Path(), m_dir.path().toStdString() + "/Test Lock.lock");
}

TEST_F(SingleInstanceLockTest, TheFileIsTheUsersAloneAndStaysAfterwards)
{
    {
        SingleInstanceLock lock("Test Lock");
        ASSERT_TRUE(lock.Acquire());
    }
    struct stat st {};
    ASSERT_EQ(stat((m_dir.path().toStdString() + "/Test Lock.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SingleInstanceLockTest, ALockHeldByAnotherProcessIsWaitedForUntilItsHolderDies)
{
    SingleInstanceLock lock("Test Lock");
    HoldInOtherProcess(lock.Path());
    // Gives flock time to take the lock after its start.
    ASSERT_TRUE(QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.3")}) == 0);
    EXPECT_FALSE(lock.IsFree());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lock.WaitUntilFree(300, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    m_holder.kill();
    // Waiting for the end makes sure the dead process has given up its descriptor, and the lock
    // with it.
    m_holder.waitForFinished(60000);
    EXPECT_TRUE(lock.WaitUntilFree(5000, 50));
    EXPECT_TRUE(lock.Acquire());
}

TEST_F(SingleInstanceLockTest, WithoutARuntimeFolderTheLockIsInAPrivateFolderTheLockMakes)
{
    unsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir cache;
    // The "cache" level does not exist yet, so the lock has to make both it and the folder below
    // it.
    setenv("XDG_CACHE_HOME", (cache.path() + QStringLiteral("/cache")).toUtf8().constData(), 1);
    SingleInstanceLock lock("Test Lock");
    const std::string folder = cache.path().toStdString() + "/cache/single-instance-locks";
    EXPECT_EQ(lock.Path(), folder + "/Test Lock.lock");
    ASSERT_TRUE(lock.Acquire()) << lock.Failure();
    struct stat st {};
    // lstat does not follow links, so a link to a folder would fail the next check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_FALSE(SingleInstanceLock("Test Lock").Acquire());
}

TEST_F(SingleInstanceLockTest, APrivateFolderOthersCouldWriteIsRefused)
{
    unsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir cache;
    setenv("XDG_CACHE_HOME", cache.path().toUtf8().constData(), 1);
    const std::string folder = cache.path().toStdString() + "/single-instance-locks";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask, so chmod is needed to really open the folder to
    // others. The sticky bit, as on /tmp, does not make it acceptable.
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    SingleInstanceLock lock("Test Lock");
    EXPECT_FALSE(lock.Acquire());
    EXPECT_EQ(lock.Failure(), "the folder '" + folder + "' is not this user's private folder (owned by the user, mode 0700)");
    EXPECT_FALSE(lock.IsFree());
}

TEST_F(SingleInstanceLockTest, ALockThatCannotBeMadeSaysWhyAndIsNotWaitedFor)
{
    SingleInstanceLock lock("Test Lock");
    // A folder under the lock file's name makes the open fail even for root, which a permission
    // bit would not do.
    ASSERT_EQ(mkdir(lock.Path().c_str(), 0700), 0);
    EXPECT_FALSE(lock.Acquire());
    EXPECT_EQ(lock.Failure(), "cannot open the lock file '" + lock.Path() + "': Is a directory");
    EXPECT_FALSE(lock.IsFree());
    const auto start = std::chrono::steady_clock::now();
    // A wait that ran its limit would take a minute; a loaded machine adds seconds at most.
    EXPECT_FALSE(lock.WaitUntilFree(60000, 50));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "nobody can be holding it";
}

TEST_F(SingleInstanceLockTest, AnotherHolderIsNoFailure)
{
    SingleInstanceLock first("Test Lock");
    SingleInstanceLock second("Test Lock");
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
    // An empty text is how a caller tells "held by another" from "cannot be made", as Acquire
    // returns false for both.
    EXPECT_TRUE(second.Failure().empty());
}
