#include "ArchiveChecks.h"
#include "CUnzipper.h"
#include "RawZip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstdio>
#include <functional>

namespace {
constexpr uint32_t kLargestPlainSize = 0xFFFFFFFEu;

// An archive that a writer or a listener made to fill the disk or to be read wrongly: nothing of
// it may be written, and the unpack fails.
struct RefusedCase {
    const char* label;
    std::function<std::vector<RawEntryPlan>(const std::string& folder)> entries;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.label;
}

std::string NumberedName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.dat", i);
    return name;
}

// One deflated file of zeros that twenty directory entries of the same name length point at.
std::vector<RawEntryPlan> SharedData(const std::string&)
{
    std::vector<RawEntryPlan> entries{RawEntry(NumberedName(0), std::string(1 << 20, '\0'), true)};
    for (int i = 1; i < 20; ++i) {
        RawEntryPlan shared;
        shared.name = NumberedName(i);
        shared.sameDataAs = 0;
        entries.push_back(shared);
    }
    return entries;
}

std::vector<RawEntryPlan> Entries(int count)
{
    std::vector<RawEntryPlan> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(RawEntry(NumberedName(i), "x", false));
    return entries;
}

std::vector<RawEntryPlan> OneMoreThanTheLimit(const std::string&)
{
    return Entries(static_cast<int>(kMaxArchiveEntries) + 1);
}

std::vector<RawEntryPlan> Zip64Sizes(const std::string&)
{
    RawEntryPlan entry = RawEntry("big.dat", "content of a ZIP64 entry", true);
    entry.zip64Sizes = true;
    return {RawEntry("a.dat", "a", false), entry};
}

std::vector<RawEntryPlan> Zip64BlockAlways(const std::string&)
{
    RawEntryPlan entry = RawEntry("small.dat", "small", false);
    entry.zip64Block = true;
    return {entry};
}

// Small deflated entries that declare the largest plain size each, more of them than the disk
// holding the folder has room for.
std::vector<RawEntryPlan> MoreThanTheDiskHolds(const std::string& folder)
{
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0)
        return {};
    const uint64_t available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    const uint64_t count = available / kLargestPlainSize + 2;
    if (count > kMaxArchiveEntries)
        return {};
    std::vector<RawEntryPlan> entries;
    for (uint64_t i = 0; i < count; ++i) {
        RawEntryPlan entry = RawEntry(NumberedName(static_cast<int>(i)), "tiny", true);
        entry.uncompressedSize = kLargestPlainSize;
        entries.push_back(entry);
    }
    return entries;
}

// Declares 1000 bytes with the CRC of its first 1000, but inflates to a mebibyte.
std::vector<RawEntryPlan> InflatesPastItsSize(const std::string&)
{
    const std::string content(1 << 20, '\0');
    RawEntryPlan entry = RawEntry("bomb.dat", content, true);
    entry.uncompressedSize = 1000;
    entry.crc = Crc32Of(content.substr(0, 1000));
    return {entry};
}

// A sound deflated file and a sound stored one in a folder, then the entry that fails.
std::vector<RawEntryPlan> SoundPairThen(const RawEntryPlan& last)
{
    RawEntryPlan folder;
    folder.name = "data/";
    return {RawEntry("a.dat", std::string(5000, 'a'), true), folder, RawEntry("data/b.dat", "b", false), last};
}

std::vector<RawEntryPlan> LastEntryFailsItsCrc(const std::string&)
{
    RawEntryPlan last = RawEntry("c.dat", "content of c", true);
    last.crc ^= 1;
    return SoundPairThen(last);
}

std::vector<RawEntryPlan> LastEntryInflatesPastItsSize(const std::string& folder)
{
    return SoundPairThen(InflatesPastItsSize(folder).front());
}

// bzip2 (method 12): a method the header check of the zip library lets through.
std::vector<RawEntryPlan> LastEntryIsBzip2(const std::string&)
{
    RawEntryPlan last = RawEntry("c.dat", "BZh91AY&SY stands in for bzip2 data", false);
    last.method = 12;
    return SoundPairThen(last);
}

// Both sound on their own: only putting them in place finds that "c" cannot be a file and a folder.
std::vector<RawEntryPlan> FileWhereAFolderMustGo(const std::string&)
{
    return {RawEntry("a.dat", "a", false), RawEntry("c", "c", false), RawEntry("c/d.dat", "d", false)};
}

// Checked as "Vantry.Vkn\0.txt", created as "Vantry.Vkn": refused before anything is written.
std::vector<RawEntryPlan> EntryNameHoldsANul(const std::string&)
{
    return {RawEntry("a.dat", "a", false), RawEntry(std::string("Vantry.Vkn\0.txt", 15), "settings", false)};
}

// Under the name of a temporary file of ours in a folder: the clean-up at a start takes such a file
// once the process named in it is gone, as this one is.
std::vector<RawEntryPlan> EntryNamedAsATemporaryFile(const std::string&)
{
    return {RawEntry("a.dat", "a", false), RawEntry("Herd/.staged-999999999-7.part", "records", false)};
}

class HostileArchiveTest : public ::testing::TestWithParam<RefusedCase> {
protected:
    std::string Target() const { return m_root.path().toStdString() + "/program"; }
    std::string Archive() const { return m_root.path().toStdString() + "/package.zip"; }
    QStringList TargetEntries() const
    {
        return QDir(QString::fromStdString(Target()))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    }

    QTemporaryDir m_root;
};
}

TEST_P(HostileArchiveTest, WritesNothingAndFails)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Target())));
    const std::vector<RawEntryPlan> entries = GetParam().entries(Target());
    if (entries.empty())
        GTEST_SKIP() << "the disk has more room than the entry limit can declare";
    ASSERT_TRUE(WriteRawZip(Archive(), entries));
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(Archive()));
    EXPECT_FALSE(unzipper.UnzipTo(Target()));
    EXPECT_EQ(TargetEntries(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Archives, HostileArchiveTest,
                         ::testing::Values(RefusedCase{"SharedData", SharedData},
                                           RefusedCase{"OneMoreThanTheLimit", OneMoreThanTheLimit},
                                           RefusedCase{"Zip64Sizes", Zip64Sizes},
                                           RefusedCase{"Zip64BlockAlways", Zip64BlockAlways},
                                           RefusedCase{"MoreThanTheDiskHolds", MoreThanTheDiskHolds},
                                           RefusedCase{"InflatesPastItsSize", InflatesPastItsSize},
                                           RefusedCase{"LastEntryFailsItsCrc", LastEntryFailsItsCrc},
                                           RefusedCase{"LastEntryInflatesPastItsSize", LastEntryInflatesPastItsSize},
                                           RefusedCase{"LastEntryIsBzip2", LastEntryIsBzip2},
                                           RefusedCase{"FileWhereAFolderMustGo", FileWhereAFolderMustGo},
                                           RefusedCase{"EntryNameHoldsANul", EntryNameHoldsANul},
                                           RefusedCase{"EntryNamedAsATemporaryFile", EntryNamedAsATemporaryFile}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

TEST(SoundArchiveTest, EntriesUpToTheLimitAndBothMethodsUnpack)
{
    QTemporaryDir root;
    const std::string target = root.path().toStdString() + "/program";
    const std::string archive = root.path().toStdString() + "/package.zip";
    std::vector<RawEntryPlan> entries = Entries(static_cast<int>(kMaxArchiveEntries) - 1);
    entries.push_back(RawEntry("deflated.dat", std::string(100000, 'z'), true));
    ASSERT_TRUE(WriteRawZip(archive, entries));
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(archive));
    EXPECT_TRUE(unzipper.UnzipTo(target));
    EXPECT_EQ(QDir(QString::fromStdString(target)).entryList(QDir::Files).size(), static_cast<int>(kMaxArchiveEntries));
    QFile deflated(QString::fromStdString(target + "/deflated.dat"));
    ASSERT_TRUE(deflated.open(QIODevice::ReadOnly));
    EXPECT_EQ(deflated.readAll().toStdString(), std::string(100000, 'z'));
}

TEST(ArchiveChecksTest, ExtentsThatTouchDoNotOverlapButSharedBytesDo)
{
    EXPECT_FALSE(ExtentsOverlap({{0, 10}, {10, 20}, {20, 20}}));
    EXPECT_TRUE(ExtentsOverlap({{10, 20}, {0, 11}}));
    EXPECT_TRUE(ExtentsOverlap({{0, 30}, {5, 8}}));
}
