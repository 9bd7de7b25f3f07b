#include "CUnzipper.h"
#include "FolderLook.h"
#include "PrivateMounts.h"
#include "RawZip.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>

namespace {
// What stands at data/z.dat, on a file system of its own, besides the user's file.
enum class Obstacle {
    None,
    Immutable,   // chattr +i: no rename may replace it
    MountPoint,  // the user's file bound there: every rename onto it is refused with EBUSY
};

struct PlacementCase {
    const char* label;
    Obstacle obstacle;
    bool placed;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.label;
}

bool SetImmutable(const std::string& path, bool immutable)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return done;
}

// Clears the flag however the test ends, so the folder can go.
struct ImmutableWhileAlive {
    std::string path;
    ~ImmutableWhileAlive()
    {
        if (!path.empty())
            SetImmutable(path, false);
    }
};

class WholePlacementTest : public ::testing::TestWithParam<PlacementCase> {
protected:
    std::string Target() const { return m_root.path().toStdString() + "/program"; }
    std::string In(const std::string& name) const { return Target() + "/" + name; }

    QTemporaryDir m_root;
};
}

// A package of a.dat, a new folder, b.dat and data/z.dat over the user's files of those names,
// data/ being a file system of its own: either all three files and the folder are the package's, or
// all three are the user's and no new folder is left.
TEST_P(WholePlacementTest, EveryFileIsThePackagesOrEveryFileIsAsItWas)
{
    const PlacementCase& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(In("data"))));
    PrivateMounts mounts;
    if (!mounts.Tmpfs(In("data"), "8m"))
        GTEST_SKIP() << mounts.WhyNot();
    std::ofstream(In("a.dat")) << "user a";
    std::ofstream(In("b.dat")) << "user b";
    std::ofstream(In("data/z.dat")) << "user z";
    ImmutableWhileAlive immutable;
    if (c.obstacle == Obstacle::Immutable) {
        ASSERT_TRUE(SetImmutable(In("data/z.dat"), true));
        immutable.path = In("data/z.dat");
    }
    const std::string bound = m_root.path().toStdString() + "/bound.dat";
    if (c.obstacle == Obstacle::MountPoint) {
        std::ofstream(bound) << "user z";
        ASSERT_TRUE(mounts.BindFile(bound, In("data/z.dat"))) << mounts.WhyNot();
    }
    const std::string archive = m_root.path().toStdString() + "/package.zip";
    ASSERT_TRUE(WriteRawZip(archive, {RawEntry("a.dat", "package a", true), RawEntry("new/deep/n.dat", "package n", true),
                                      RawEntry("b.dat", "package b", false), RawEntry("data/z.dat", "package z", true)}));

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(archive));
    EXPECT_EQ(unzipper.UnzipTo(Target()), c.placed);
    const std::string owner = c.placed ? "package " : "user ";
    EXPECT_EQ(ReadWholeFile(In("a.dat")), owner + "a");
    EXPECT_EQ(ReadWholeFile(In("b.dat")), owner + "b");
    EXPECT_EQ(ReadWholeFile(In("data/z.dat")), owner + "z");
    QStringList tree{"a.dat", "b.dat", "data", "data/z.dat"};
    if (c.placed) {
        EXPECT_EQ(ReadWholeFile(In("new/deep/n.dat")), "package n");
        tree << "new" << "new/deep" << "new/deep/n.dat";
        tree.sort();
    }
    EXPECT_EQ(TreeBelow(Target()), tree) << "no staged or aside file or folder left";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, WholePlacementTest,
    ::testing::Values(PlacementCase{"SubFolderOnItsOwnFileSystem", Obstacle::None, true},
                      PlacementCase{"ImmutableFileThere", Obstacle::Immutable, false},
                      PlacementCase{"FileThereIsAMountPoint", Obstacle::MountPoint, false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.label); });
