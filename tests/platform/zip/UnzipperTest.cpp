/*
 * Writes small archives, unpacks them through CUnzipper and inspects what is then on disk. The
 * fixture keeps the archive, the target folder and an outside folder side by side in one temporary
 * folder, so that a write leaving the target can be seen. Unpack does the usual round of writing,
 * opening and unpacking; tests that need a damaged archive or the reader itself take these steps
 * one by one, with OpenZip before the other calls. Refused archives must leave the target as it
 * was, and accepted ones are compared by content and, in places, by mode and time.
 */
#include "CUnzipper.h"
#include "FolderLook.h"
#include "ZipBuilder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {
// Uses lstat so that a link is reported as a link and not as what it points to. A failed call
// gives 0, which is no file type, so the S_ISREG, S_ISDIR and S_ISLNK checks then fail.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class UnzipperTest : public ::testing::Test {
protected:
    // The program folder and, beside it, a folder nothing may ever write into.
    std::string Target() const { return m_root.path().toStdString() + "/program"; }
    std::string Outside() const { return m_root.path().toStdString() + "/outside"; }
    std::string Archive() const { return m_root.path().toStdString() + "/package.zip"; }
    std::string In(const std::string& name) const { return Target() + "/" + name; }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Target())));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Outside())));
    }

    // Returns the answer of UnzipTo alone. Trouble with writing or opening the archive is recorded
    // as a test failure of its own, so a test expecting false cannot pass merely because its
    // archive was never made.
    bool Unpack(const std::vector<ZipEntryPlan>& entries)
    {
        if (!WriteZip(Archive(), entries))
            ADD_FAILURE() << "cannot write the test archive";
        CUnzipper unzipper;
        EXPECT_TRUE(unzipper.OpenZip(Archive()));
        return unzipper.UnzipTo(Target());
    }

    QStringList OutsideEntries() const
    {
        // QDir::System brings in fifos, sockets, device files and broken links, which QDir
        // otherwise leaves out.
        return QDir(QString::fromStdString(Outside())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
    QStringList RootEntries() const
    {
        return QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
    QStringList TargetEntries() const
    {
        // Hidden is added because a staging file with a leading dot would otherwise go unseen.
        return QDir(QString::fromStdString(Target())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    }

    QTemporaryDir m_root;
};

struct HostileCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* label;
    ZipEntryPlan entry;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.label << " (" << c.entry.name << ")";
}

class HostileEntryTest : public UnzipperTest, public ::testing::WithParamInterface<HostileCase> {};
}

TEST_F(UnzipperTest, UnpacksFoldersFilesTimesAndModes)
{
    // 0100777 is a regular file with all permissions set, which gives the mask something to
    // remove: 0777 & 0755 is 0755. 0600 has no bit outside the mask and arrives unchanged.
    const ZipEntryPlan script = UnixEntry("tools/run.sh", "#!/bin/sh\necho hi\n", 0100777);
    const ZipEntryPlan secret = UnixEntry("tools/secret.dat", "owner only", 0100600);
    // These two carry backslashes and no Unix mode. The trailing backslash makes the second a
    // folder, so it gets 0755 where the file gets 0644.
    ZipEntryPlan windows{"data\\herd\\Cows.dat", "cows"};
    ZipEntryPlan folder{"empty\\", ""};

    EXPECT_TRUE(Unpack({script, secret, windows, folder}));
    EXPECT_EQ(ReadWholeFile(In("tools/run.sh")), script.content);
    EXPECT_EQ(ModeOf(In("tools/run.sh")) & 07777, 0755u) << "a stored mode is masked to 0755";
    EXPECT_EQ(ModeOf(In("tools/secret.dat")) & 07777, 0600u);
    EXPECT_EQ(ReadWholeFile(In("data/herd/Cows.dat")), "cows");
    EXPECT_EQ(ModeOf(In("data/herd/Cows.dat")) & 07777, 0644u) << "no Unix mode stored";
    EXPECT_TRUE(S_ISDIR(ModeOf(In("empty"))));
    EXPECT_EQ(ModeOf(In("empty")) & 07777, 0755u);

    // DOS times in a zip have no time zone, so the fields are taken as local time. They count in
    // steps of two seconds, which an even value such as 26 survives.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 15;
    local.tm_min = 9;
    local.tm_sec = 26;
    // Lets mktime find out whether summer time applies; a fixed 0 could put the expected time an
    // hour off.
    local.tm_isdst = -1;
    struct stat st {};
    ASSERT_EQ(stat(In("data/herd/Cows.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, std::mktime(&local));
    EXPECT_EQ(TargetEntries(), (QStringList{"data", "empty", "tools"})) << "no staging file left";
}

TEST_F(UnzipperTest, DecodesNamesByTheUtf8FlagElseAsWindows1252)
{
    // The byte e9 is é in Windows-1252 but not valid UTF-8 before a dot, so finding c3 a9 on disk
    // proves a conversion. The flagged name has to pass unchanged; read as Windows-1252, its c5
    // would turn into Å.
    ZipEntryPlan windows{"Caf\xe9.txt", "cp1252"};
    // The literal is split because a hex escape swallows every hex digit after it, here the first
    // e of "eme".
    ZipEntryPlan unicode{"\xc5\xbe" "eme.txt", "utf8"};  // "žeme"
    unicode.utf8Flag = true;
    EXPECT_TRUE(Unpack({windows, unicode}));
    EXPECT_EQ(ReadWholeFile(In("Caf\xc3\xa9.txt")), "cp1252");
    EXPECT_EQ(ReadWholeFile(In("\xc5\xbe" "eme.txt")), "utf8");

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(Archive()));
    std::string first;
    // The name can be had without unpacking, and it comes back already converted to UTF-8.
    ASSERT_TRUE(unzipper.FirstEntryName(first));
    EXPECT_EQ(first, "Caf\xc3\xa9.txt");
}

TEST_F(UnzipperTest, FirstEntryOfAZipToolArchiveIsItsFolder)
{
    const std::string source = m_root.path().toStdString() + "/src";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(source + "/pkg")));
    std::ofstream(source + "/pkg/Load.bat") << "echo load\n";
    // Changing into src first makes the stored names start at pkg instead of the temporary
    // folder's path. The archive is given by its full path, so the cd does not move it.
    const std::string command = "cd '" + source + "' && zip -q -r '" + Archive() + "' pkg";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "the zip tool is not installed (scripts/setup installs it)";

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(Archive()));
    std::string first;
    ASSERT_TRUE(unzipper.FirstEntryName(first));
    EXPECT_EQ(first, "pkg/");
    EXPECT_TRUE(unzipper.UnzipTo(Target()));
    EXPECT_EQ(ReadWholeFile(In("pkg/Load.bat")), "echo load\n");
}

// As bsdtar writes a folder's content ("bsdtar --format zip -cf x.zip ."): the folder itself
// first, as "./", then every name below it.
TEST_F(UnzipperTest, FirstEntryNamingTheFolderItselfIsTheFolderThatIsThere)
{
    const ZipEntryPlan itself = UnixEntry("./", "", 040755);
    const ZipEntryPlan data = UnixEntry("./data/", "", 040755);
    // No entry has this name, so its survival shows that the folder was used as it stood and not
    // made anew.
    std::ofstream(In("kept.dat")) << "the user's";

    EXPECT_TRUE(Unpack({itself, {"./Load.bat", "echo load\n"}, data, {"./data/Herd.dat", "herd"}}));
    EXPECT_EQ(ReadWholeFile(In("Load.bat")), "echo load\n");
    EXPECT_EQ(ReadWholeFile(In("data/Herd.dat")), "herd");
    EXPECT_EQ(ReadWholeFile(In("kept.dat")), "the user's");
    // QDir sorts without regard to case by default, while sort() puts capitals first, so Load.bat
    // comes before data.
    QStringList entries = TargetEntries();
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"Load.bat", "data", "kept.dat"}));
}

TEST_F(UnzipperTest, MissingTargetFolderIsMade)
{
    ASSERT_TRUE(WriteZip(Archive(), {{"new.exe", "binary"}}));
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(Archive()));
    EXPECT_TRUE(unzipper.UnzipTo(Target() + "/__update"));
    EXPECT_EQ(ReadWholeFile(In("__update/new.exe")), "binary");
}

TEST_F(UnzipperTest, NotAnArchiveDoesNotOpen)
{
    // Zip records begin with the bytes PK, so this text would pass a check of the first two bytes
    // alone.
    std::ofstream(Archive()) << "PK but not a zip";
    CUnzipper unzipper;
    EXPECT_FALSE(unzipper.OpenZip(Archive()));
    std::string first;
    // After a failed open the object can still be called: both calls answer false, and the target
    // stays empty.
    EXPECT_FALSE(unzipper.FirstEntryName(first));
    EXPECT_FALSE(unzipper.UnzipTo(Target()));
    EXPECT_TRUE(TargetEntries().isEmpty());
}

TEST_F(UnzipperTest, EntryFailingItsCrcWritesNoEntryOfTheArchive)
{
    // The sound entry comes first, so an unpack that wrote each file as it was read would have
    // left good.dat behind by the time the bad one fails.
    ZipEntryPlan good{"good.dat", "good bytes"};
    ZipEntryPlan bad{"bad.dat", "CONTENT-THAT-WILL-BE-DAMAGED"};
    // Without compression the text stands in the archive as it is, where CorruptFirst can find it.
    bad.stored = true;
    ASSERT_TRUE(WriteZip(Archive(), {good, bad}));
    ASSERT_TRUE(CorruptFirst(Archive(), "CONTENT-THAT"));
    std::ofstream(In("bad.dat")) << "the old bad.dat";

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(Archive()));
    EXPECT_FALSE(unzipper.UnzipTo(Target()));
    EXPECT_EQ(ReadWholeFile(In("bad.dat")), "the old bad.dat") << "the damaged entry replaced nothing";
    EXPECT_EQ(TargetEntries(), QStringList{"bad.dat"}) << "nor was the sound one written, nor a staged file left";
}

TEST_F(UnzipperTest, SymlinkAlreadyInTheFolderIsNeverFollowed)
{
    // The two links are met differently: sub lies on the way to an entry and gets the archive
    // refused, while victim.txt is an entry's own name, where the link gives way to the new file.
    ASSERT_EQ(symlink(Outside().c_str(), In("sub").c_str()), 0);
    std::ofstream(Outside() + "/victim.txt") << "untouched";
    ASSERT_EQ(symlink((Outside() + "/victim.txt").c_str(), In("victim.txt").c_str()), 0);

    EXPECT_FALSE(Unpack({{"sub/planted.txt", "x"}, {"victim.txt", "replaced"}}));
    EXPECT_EQ(OutsideEntries(), QStringList{"victim.txt"});
    EXPECT_TRUE(S_ISLNK(ModeOf(In("victim.txt")))) << "a refused archive replaces nothing";

    // The same entry is accepted once the one below sub is gone, so that one caused the refusal
    // above.
    EXPECT_TRUE(Unpack({{"victim.txt", "replaced"}}));
    EXPECT_EQ(ReadWholeFile(Outside() + "/victim.txt"), "untouched");
    EXPECT_TRUE(S_ISREG(ModeOf(In("victim.txt")))) << "the link itself was replaced";
    EXPECT_EQ(ReadWholeFile(In("victim.txt")), "replaced");
}

TEST_F(UnzipperTest, ReportsTheFileWrittenForTheFirstEntry)
{
    // A first entry that is a file gives its path as written, with slashes turned and a lone dot
    // dropped. A folder in first place gives an empty name even though a file follows.
    const struct {
        std::vector<ZipEntryPlan> entries;
        const char* written;
    } cases[] = {
        {{{"Load.bat", "x"}, {"b.dat", "b"}}, "Load.bat"},
        {{{"sub\\.\\Load.bat", "x"}}, "sub/Load.bat"},
        {{{"Reports/", ""}, {"Reports/a.dat", "a"}}, ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteZip(Archive(), c.entries));
        CUnzipper unzipper;
        ASSERT_TRUE(unzipper.OpenZip(Archive()));
        EXPECT_TRUE(unzipper.UnzipTo(Target()));
        EXPECT_EQ(unzipper.FirstFileWritten(), c.written) << c.entries.front().name;
    }
}

TEST_P(HostileEntryTest, RefusesTheWholeArchiveAndWritesNothingOutside)
{
    // The outside path is known only once the fixture has its temporary folder, later than the
    // rows are built, so this row gets its real name here.
    ZipEntryPlan hostile = GetParam().entry;
    if (hostile.name == "ABSOLUTE")
        hostile.name = Outside() + "/abs";

    // The refused entry stands between two plain ones, so files from before it and after it are
    // both looked for.
    EXPECT_FALSE(Unpack({{"first.dat", "first"}, hostile, {"last.dat", "last"}}));
    EXPECT_TRUE(OutsideEntries().isEmpty()) << OutsideEntries().join(",").toStdString();
    // Catches a name that climbs one level and lands beside the target instead of in the outside
    // folder.
    EXPECT_EQ(RootEntries(), (QStringList{"outside", "package.zip", "program"})) << RootEntries().join(",").toStdString();
    const QStringList written = TargetEntries();
    EXPECT_TRUE(written.isEmpty()) << written.join(",").toStdString();
}

// The last two rows have harmless names and are refused for the file type in their mode: 0120000
// marks a link, whose content is the path it points to, and 0010000 a fifo.
INSTANTIATE_TEST_SUITE_P(
    Entries, HostileEntryTest,
    ::testing::Values(HostileCase{"DotDot", {"../outside/evil", "evil"}},
                      HostileCase{"Absolute", {"ABSOLUTE", "abs"}},
                      HostileCase{"Drive", {"C:\\x", "drive"}},
                      HostileCase{"DotDotInside", {"a/../../outside/x", "x"}},
                      HostileCase{"BackslashDotDot", {"..\\outside\\x", "x"}},
                      HostileCase{"Symlink", UnixEntry("link", "../outside", 0120777)},
                      HostileCase{"Fifo", UnixEntry("pipe", "", 0010644)}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });
