/*
 * Drives StagedUnpack on a real temporary folder: entries are added to a target folder opened
 * beforehand, and new folders appear under their names only when Place succeeds. The tests look at
 * the tree before and after that step, and mostly let the unpack object go out of scope first, so
 * that its cleanup is judged too. They cover new and existing folders, links, repeated names, an
 * unpack dropped without Place, and a name taken just before Place.
 */
#include "FolderLook.h"
#include "StagedUnpack.h"
#include "TargetFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace {
class StagedUnpackTest : public ::testing::Test {
protected:
    std::string Target() const { return m_root.path().toStdString() + "/program"; }
    std::string Outside() const { return m_root.path().toStdString() + "/outside"; }
    std::string In(const std::string& name) const { return Target() + "/" + name; }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Target())));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Outside())));
        ASSERT_TRUE(m_target.Open(Target()));
    }

    // Adds a file entry holding content; false when the unpack would not take it.
    static bool AddFile(StagedUnpack& unpack, const std::string& relative, const std::string& content)
    {
        // The descriptor is written to but not closed here; FinishFile ends the entry. A short
        // write counts as failure, so true means that the whole content was taken.
        const int fd = unpack.AddFile(relative, 0644);
        return fd >= 0 && write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
               unpack.FinishFile(1700000000);
    }

    QTemporaryDir m_root;
    TargetFolder m_target;
};

// Builds a chain of folder names ending in a slash, so that a file name can follow directly:
// Deep(3) gives d0/d1/d2/. The digits repeat after ten levels, which makes Deep(30) the beginning
// of Deep(100).
std::string Deep(int levels)
{
    std::string path;
    for (int i = 0; i < levels; ++i)
        path += "d" + std::to_string(i % 10) + "/";
    return path;
}

// One way for something else to take a name while an unpack is under way: take puts it at the
// path, and isAsTaken tells afterwards whether it is still there unchanged.
struct TakenName {
    const char* label;
    std::function<void(const std::string& path)> take;
    std::function<bool(const std::string& path)> isAsTaken;
};

void PrintTo(const TakenName& c, std::ostream* out)
{
    *out << c.label;
}

class NameTakenBeforePlacingTest : public StagedUnpackTest, public ::testing::WithParamInterface<TakenName> {};
}

TEST_F(StagedUnpackTest, NewFoldersShowOnlyWhenPlacedAndAnExistingFolderIsUsedAsItIs)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(In("data"))));
    std::ofstream(In("data/old.dat")) << "user's";
    {
        StagedUnpack unpack(m_target);
        ASSERT_TRUE(unpack.AddFolder("empty", 0700));
        ASSERT_TRUE(AddFile(unpack, "a/b/c/x.dat", "x"));
        ASSERT_TRUE(AddFile(unpack, "data/new/y.dat", "y"));
        ASSERT_TRUE(AddFile(unpack, "data/old.dat", "package's"));
        // The folder data is not in this list because it was there before the unpack; only its new
        // subfolder has to be absent.
        for (const char* name : {"empty", "a", "data/new"})
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(In(name)))) << name << " is not there before Place";
        ASSERT_TRUE(unpack.Place());
    }
    EXPECT_EQ(TreeBelow(Target()), (QStringList{"a", "a/b", "a/b/c", "a/b/c/x.dat", "data", "data/new", "data/new/y.dat",
                                           "data/old.dat", "empty"}));
    EXPECT_EQ(ReadWholeFile(In("a/b/c/x.dat")), "x");
    EXPECT_EQ(ReadWholeFile(In("data/old.dat")), "package's");
    struct stat st {};
    ASSERT_EQ(stat(In("empty").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StagedUnpackTest, ALinkedFolderIsNeverEntered)
{
    ASSERT_EQ(symlink(Outside().c_str(), In("link").c_str()), 0);
    StagedUnpack unpack(m_target);
    // The refusal comes as soon as the entry is added, without waiting for Place: AddFile answers
    // with a negative descriptor, AddFolder with false.
    EXPECT_LT(unpack.AddFile("link/x.dat", 0644), 0);
    EXPECT_FALSE(unpack.AddFolder("link/deeper", 0755));
    EXPECT_TRUE(TreeBelow(Outside()).isEmpty());
}

TEST_F(StagedUnpackTest, TheLastEntryOfANameWins)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(In("data"))));
    {
        StagedUnpack unpack(m_target);
        // One folder is new and the other exists, so a repeated name is tried both where the
        // folder itself waits for Place and where it is already there.
        for (const char* name : {"new/x.dat", "data/x.dat"}) {
            ASSERT_TRUE(AddFile(unpack, name, "first"));
            ASSERT_TRUE(AddFile(unpack, name, "second"));
        }
        ASSERT_TRUE(unpack.Place());
    }
    EXPECT_EQ(ReadWholeFile(In("new/x.dat")), "second");
    EXPECT_EQ(ReadWholeFile(In("data/x.dat")), "second");
    EXPECT_EQ(TreeBelow(Target()), (QStringList{"data", "data/x.dat", "new", "new/x.dat"}));
}

// Dropped unplaced, however deep the new folders go, nothing of the unpack is left.
TEST_F(StagedUnpackTest, DroppedBeforePlacingLeavesTheFolderAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(In("data"))));
    std::ofstream(In("data/old.dat")) << "user's";
    const QStringList before = TreeBelow(Target());
    {
        StagedUnpack unpack(m_target);
        // The first two paths share new and thirty levels below it, then part: y.dat lies beside
        // the folder that leads on to x.dat, so the cleanup has to clear a tree that forks.
        ASSERT_TRUE(AddFile(unpack, "new/" + Deep(100) + "x.dat", "x"));
        ASSERT_TRUE(AddFile(unpack, "new/" + Deep(30) + "y.dat", "y"));
        ASSERT_TRUE(AddFile(unpack, "data/" + Deep(3) + "z.dat", "z"));
        ASSERT_TRUE(AddFile(unpack, "data/old.dat", "package's"));
        // This entry is never ended with FinishFile, so the destructor also has to drop a file
        // that is still open for writing.
        ASSERT_GE(unpack.AddFile("data/half.dat", 0644), 0);
    }
    EXPECT_EQ(TreeBelow(Target()), before);
    EXPECT_EQ(ReadWholeFile(In("data/old.dat")), "user's");
}

// Something else takes the name of a new folder after the unpack found it free: the package is
// refused whole and what took the name stays as it was.
TEST_P(NameTakenBeforePlacingTest, RefusesThePackageAndKeepsWhatIsThere)
{
    std::ofstream(In("top.dat")) << "user's";
    {
        StagedUnpack unpack(m_target);
        // This name is free of trouble, so its old content shows that the refusal covers the whole
        // package and not just the contested folder.
        ASSERT_TRUE(AddFile(unpack, "top.dat", "package's"));
        ASSERT_TRUE(AddFile(unpack, "new/sub/x.dat", "x"));
        // Both entries have been accepted by now, so Place is the first call that can notice the
        // newcomer.
        GetParam().take(In("new"));
        EXPECT_FALSE(unpack.Place());
    }
    EXPECT_EQ(ReadWholeFile(In("top.dat")), "user's");
    EXPECT_EQ(TreeBelow(Target()), (QStringList{"new", "top.dat"})) << "nothing of the package is left";
    EXPECT_TRUE(GetParam().isAsTaken(In("new")));
}

// The empty folder matters because a plain POSIX rename of a folder onto an empty one succeeds and
// would replace it silently. The link points to nothing, so a check that follows links would take
// its name for free.
INSTANTIATE_TEST_SUITE_P(
    Takers, NameTakenBeforePlacingTest,
    ::testing::Values(
        TakenName{"AFile", [](const std::string& path) { std::ofstream(path) << "someone's"; },
                  [](const std::string& path) { return ReadWholeFile(path) == "someone's"; }},
        TakenName{"AnEmptyFolder", [](const std::string& path) { QDir().mkpath(QString::fromStdString(path)); },
                  [](const std::string& path) { return QDir(QString::fromStdString(path)).isEmpty(); }},
        TakenName{"ALink", [](const std::string& path) { symlink("elsewhere", path.c_str()); },
                  [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).symLinkTarget().endsWith("/elsewhere"); }}),
    [](const ::testing::TestParamInfo<TakenName>& info) { return std::string(info.param.label); });
