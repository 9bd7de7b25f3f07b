#include "ArchiveChecks.h"
#include "CUnzipper.h"
#include "PrivateMounts.h"
#include "RawZip.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <string>

namespace {
constexpr uint64_t kMiB = 1024 * 1024;
// The inflater's output buffer: what one step may hand on at most.
constexpr uint64_t kOneBuffer = 256 * 1024;

// Every byte this process has handed to write() so far.
uint64_t BytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:")
            return value;
    }
    return 0;
}

// Raw deflate of size zero bytes, made a mebibyte at a time.
std::string DeflatedZeros(uint64_t size)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::string block(kMiB, '\0');
    std::string out;
    char buffer[64 * 1024];
    for (uint64_t done = 0; done < size; done += kMiB) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        stream.avail_in = static_cast<uInt>(kMiB);
        const int flush = done + kMiB >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

QStringList EntriesOf(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
}

// An entry that states 1 MiB (with the CRC of its first mebibyte) but inflates to 200 MiB: the
// unpack stops writing it at its stated size.
TEST(UnpackLimitsTest, ALyingEntryWritesNoMoreThanItsStatedSizeBeforeItIsRefused)
{
    QTemporaryDir root;
    const std::string target = root.path().toStdString() + "/program";
    const std::string archive = root.path().toStdString() + "/bomb.zip";
    RawEntryPlan bomb = RawEntry("bomb.dat", std::string(kMiB, '\0'), true);
    bomb.stored = DeflatedZeros(200 * kMiB);
    ASSERT_TRUE(WriteRawZip(archive, {bomb}));

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(archive));
    const uint64_t before = BytesWritten();
    EXPECT_FALSE(unzipper.UnzipTo(target));
    const uint64_t written = BytesWritten() - before;
    EXPECT_LE(written, kMiB + kOneBuffer) << written << " bytes written";
    EXPECT_EQ(EntriesOf(target), QStringList());
}

namespace {
struct MarginCase {
    const char* label;
    uint64_t fileSize;
    bool unpacks;
};

void PrintTo(const MarginCase& c, std::ostream* out)
{
    *out << c.label;
}

class FreeSpaceMarginTest : public ::testing::TestWithParam<MarginCase> {};
}

// On a 70 MiB file system an unpack must leave 64 MiB free: 4 MiB fit, 8 MiB do not, though the
// disk has room for them.
TEST_P(FreeSpaceMarginTest, AnUnpackLeavesTheMarginFree)
{
    static_assert(kFreeSpaceMargin == 64 * kMiB);
    QTemporaryDir root;
    const std::string target = root.path().toStdString() + "/program";
    const std::string archive = root.path().toStdString() + "/package.zip";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    ASSERT_TRUE(WriteRawZip(archive, {RawEntry("herd.dat", std::string(GetParam().fileSize, 'h'), true)}));
    PrivateMounts mounts;
    if (!mounts.Tmpfs(target, "70m"))
        GTEST_SKIP() << mounts.WhyNot();

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(archive));
    EXPECT_EQ(unzipper.UnzipTo(target), GetParam().unpacks);
    EXPECT_EQ(EntriesOf(target), GetParam().unpacks ? QStringList{"herd.dat"} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FreeSpaceMarginTest,
                         ::testing::Values(MarginCase{"FourMiB", 4 * kMiB, true},
                                           MarginCase{"EightMiB", 8 * kMiB, false}),
                         [](const ::testing::TestParamInfo<MarginCase>& info) { return std::string(info.param.label); });
