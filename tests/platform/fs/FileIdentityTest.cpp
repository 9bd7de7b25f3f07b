/*
 * Checks that FileIdentity notices a changed file even when its size and modification time have
 * been kept. The parameterised test takes the identity of a small file, runs one of the change
 * functions on its path, takes the identity again and compares the two. Untouched is the control,
 * the only case in which both must be equal.
 */
#include "FileIdentity.h"
#include "FileTimes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {
void LeaveAlone(const std::string&) {}

// Other bytes of the same size where the old ones lay, and the old time put back.
void RewriteInPlaceKeepingTheTime(const std::string& path)
{
    // Read before the write, which sets a new time.
    const timespec before = ModificationTime(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    // Turns 101,12.5 into 202,12.5 and keeps the size at nine bytes.
    EXPECT_EQ(pwrite(fd, "202", 3, 0), 3);
    close(fd);
    SetModificationTime(path, before);
}

// The same bytes and time in another file renamed over it.
void ReplaceWithACopyKeepingTheTime(const std::string& path)
{
    const std::string copy = path + ".new";
    std::ofstream(copy, std::ios::binary) << "101,12.5\n";
    SetModificationTime(copy, ModificationTime(path));
    // After the rename the path leads to a different inode, though size, bytes and time agree.
    EXPECT_EQ(std::rename(copy.c_str(), path.c_str()), 0);
}

void Append(const std::string& path)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << "102,9.5\n";
}

struct IdentityCase {
    // Becomes the end of the test's name, so it must be unique and free of spaces.
    const char* label;
    void (*change)(const std::string& path);
    bool sameAfter;
};

// GoogleTest calls this to print the parameter; without it the struct would show as raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* out)
{
    *out << c.label;
}

class FileIdentityTest : public ::testing::TestWithParam<IdentityCase> {
protected:
    QTemporaryDir m_dir;
};
}

TEST_P(FileIdentityTest, TellsWhetherTheFileChanged)
{
    const std::string path = m_dir.filePath(QStringLiteral("Milk.dat")).toStdString();
    std::ofstream(path, std::ios::binary) << "101,12.5\n";
    const std::optional<FileIdentity> before = FileIdentity::OfPath(path);
    // Stops here if there is no value, as the comparison below dereferences both optionals.
    ASSERT_TRUE(before);
    GetParam().change(path);
    const std::optional<FileIdentity> after = FileIdentity::OfPath(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after == *before, GetParam().sameAfter);
}

INSTANTIATE_TEST_SUITE_P(Changes, FileIdentityTest,
                         ::testing::Values(IdentityCase{"Untouched", LeaveAlone, true},
                                           IdentityCase{"RewrittenInPlaceKeepingTheTime", RewriteInPlaceKeepingTheTime, false},
                                           IdentityCase{"ReplacedByACopyKeepingTheTime", ReplaceWithACopyKeepingTheTime, false},
                                           IdentityCase{"Appended", Append, false}),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.label); });

TEST(FileIdentity, OfAMissingFileIsNone)
{
    QTemporaryDir dir;
    EXPECT_FALSE(FileIdentity::OfPath(dir.filePath(QStringLiteral("Milk.dat")).toStdString()));
}
