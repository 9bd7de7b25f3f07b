/*
 * Checks how a single file is packed for others to read. ZipNameOf derives an archive name from a
 * file name, while CZipper::ZipFile makes the archive in the file's own folder under a .staged-
 * name and hands its path back through the second argument. The user's files there, even one with
 * the derived name, therefore stay untouched. The results are read back with CUnzipper and, where
 * installed, the unzip tool.
 */
#include "CUnzipper.h"
#include "CZipper.h"
#include "FolderLook.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace {
// The fixed seed gives the same bytes on each run, so a failure can be repeated. Random bytes
// hardly compress and include NULs, which string functions would stop at.
std::string RandomBytes(size_t size)
{
    std::mt19937 random(20000);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

struct NameCase {
    const char* name;
    const char* zipName;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

class ZipNameTest : public ::testing::TestWithParam<NameCase> {};

class ZipperTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    QStringList Entries() const
    {
        // Hidden is needed because the archive's name starts with a dot and would otherwise not be
        // counted.
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QTemporaryDir m_dir;
};
}

TEST_P(ZipNameTest, ReplacesTheExtensionOfTheLastName)
{
    EXPECT_EQ(ZipNameOf(GetParam().name), GetParam().zipName);
}

// Only a dot after the last slash or backslash counts: /p.v2/MILK has no extension and gains .zip,
// and a.b.c loses just .c.
INSTANTIATE_TEST_SUITE_P(Names, ZipNameTest,
                         ::testing::Values(NameCase{"MILK2.DAT", "MILK2.zip"}, NameCase{"Milk", "Milk.zip"},
                                           NameCase{"/p/Milk.dat", "/p/Milk.zip"},
                                           NameCase{"/p.v2/MILK", "/p.v2/MILK.zip"},
                                           NameCase{"C:\\p.v2\\MILK", "C:\\p.v2\\MILK.zip"},
                                           NameCase{"a.b.c", "a.b.zip"}));

TEST_F(ZipperTest, OneFileUnderItsBareNameWithItsTimeThatTheZipToolsRead)
{
    const std::string milk = RandomBytes(20000);
    std::ofstream(P("MILK2.DAT"), std::ios::binary) << milk;
    utimbuf times{1700000000, 1700000000};
    ASSERT_EQ(utime(P("MILK2.DAT").c_str(), &times), 0);

    std::string archive;
    ASSERT_TRUE(CZipper::ZipFile(P("MILK2.DAT"), archive));
    const std::string ownName = ".staged-" + std::to_string(getpid()) + "-";
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the name open.
    EXPECT_EQ(archive.rfind(P(ownName), 0), 0u) << archive << ": beside the file, under a name of our own";
    EXPECT_EQ(Entries().size(), 2);

    // Asked only now, so the checks above count even without the tool; those below are skipped
    // then, the CUnzipper ones included.
    if (std::system("unzip -v > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "the unzip tool is not installed (scripts/setup installs it)";
    const std::string listing = P("listing.txt");
    // This option prints bare names, one per line, so the exact text also proves that there is a
    // single entry without a folder part.
    ASSERT_EQ(std::system(("unzip -Z1 '" + archive + "' > '" + listing + "'").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(listing), "MILK2.DAT\n");
    const std::string piped = P("piped.dat");
    ASSERT_EQ(std::system(("unzip -p '" + archive + "' MILK2.DAT > '" + piped + "'").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(piped), milk);

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(archive));
    const std::string back = P("back");
    ASSERT_TRUE(unzipper.UnzipTo(back));
    EXPECT_EQ(ReadWholeFile(back + "/MILK2.DAT"), milk);
    struct stat st {};
    ASSERT_EQ(stat((back + "/MILK2.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1700000000) << "the DOS time keeps even seconds";
}

TEST_F(ZipperTest, EntryNameGoesThroughWindows1252WithoutTheUtf8Flag)
{
    std::ofstream(P("Caf\xc3\xa9.dat")) << "milk";
    std::string archive;
    ASSERT_TRUE(CZipper::ZipFile(P("Caf\xc3\xa9.dat"), archive));
    // The raw bytes are searched because CUnzipper would turn e9 back into c3 a9 and hide which
    // form was stored.
    const std::string raw = ReadWholeFile(archive);
    EXPECT_NE(raw.find("Caf\xe9.dat"), std::string::npos);
    EXPECT_EQ(raw.find("Caf\xc3\xa9.dat"), std::string::npos);
}

TEST_F(ZipperTest, AUsersFileOfTheAnnouncedNameStays)
{
    std::ofstream(P("Milk.dat")) << "today";
    std::ofstream(P("Milk.zip")) << "the user's own";
    std::string archive;
    ASSERT_TRUE(CZipper::ZipFile(P("Milk.dat"), archive));
    EXPECT_EQ(ReadWholeFile(P("Milk.zip")), "the user's own");
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(archive));
    ASSERT_TRUE(unzipper.UnzipTo(P("out")));
    EXPECT_EQ(ReadWholeFile(P("out/Milk.dat")), "today");
}

TEST_F(ZipperTest, AFileNamedLikeItsArchiveStays)
{
    // ZipNameOf gives MILK.zip for this file too, so an archive written under that name would
    // overwrite its own source.
    std::ofstream(P("MILK.zip")) << "milk";
    std::string archive;
    ASSERT_TRUE(CZipper::ZipFile(P("MILK.zip"), archive));
    EXPECT_EQ(ReadWholeFile(P("MILK.zip")), "milk");
    EXPECT_NE(archive, P("MILK.zip"));
}

TEST_F(ZipperTest, MissingFileOrFolderMakesNoArchive)
{
    std::string archive;
    EXPECT_FALSE(CZipper::ZipFile(P("Milk.dat"), archive));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("Folder.dat"))));
    EXPECT_FALSE(CZipper::ZipFile(P("Folder.dat"), archive));
    // Only the folder made above is listed, so neither failed call left a staged archive behind.
    EXPECT_EQ(Entries(), QStringList{"Folder.dat"});
}
