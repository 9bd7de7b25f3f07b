/*
 * Runs syncs in which the listener serves packages, from sound ones to ones built to write where
 * they must not. Sound packages test the requests for chunks, the record of received files and the
 * clean-up at the end. Refused ones must still be answered with MORE_DATA, be named in the final
 * text and stay out of the record. The hostile cases search outside the program folder for traces,
 * and the refused cases compare the whole folder before and after. Archives that an ordinary
 * writer would not produce are described as RawEntryPlan lists.
 */
#include "PackageSyncFixture.h"

#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "RawZip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>

#include <unistd.h>

#include <fstream>

namespace {
class ReceiveSyncTest : public PackageSyncFixture {};

const char* const kNoMoreData = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";

// The program folder's parent: nothing may ever appear there.
std::string Above(const TempProgramFolder& folder)
{
    // QFileInfo treats the folder as the last part of a path, so absolutePath gives the directory
    // that holds it.
    return QFileInfo(QString::fromStdString(folder.Path())).absolutePath().toStdString();
}

bool ExistsAt(const std::string& path)
{
    // exists follows a link and is false when its target is missing, so a dangling link needs the
    // second test to be noticed.
    return QFileInfo::exists(QString::fromStdString(path)) || QFileInfo(QString::fromStdString(path)).isSymLink();
}

// The end of a sync whose one package named (as a scenario writes it) was refused.
std::string RefusedOne(const std::string& scenarioName)
{
    std::string name = scenarioName;
    // The script doubles each backslash, the program shows it once: ..\\x.zip in the script
    // becomes ..\x.zip in the text. The search goes on behind the backslash it kept, so that one
    // is not paired with the next.
    for (size_t at = name.find("\\\\"); at != std::string::npos; at = name.find("\\\\", at + 1))
        name.erase(at, 1);
    return "Sync Complete, but 1 received file could not be unpacked: " + name + ".";
}
}

// One sound and one unreadable package in the same sync: the first is recorded as usual, and only
// the second is named in the final text.
TEST_F(ReceiveSyncTest, ARefusedPackageIsNamedAtTheEndOfTheSync)
{
    RequireIsolatedNetwork();
    Package("good.zip", {{"Good.dat", "good"}});
    std::ofstream(m_folder.PathOf("listener/bad1.zip"), std::ios::binary) << RandomBytes(3000, 7);
    const std::string text = Sync(Opening() + ServeAnswered("good.zip", "good.zip", "Data") +
                                  ServeAnswered("bad1.zip", "bad1.zip", "Data") + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete, but 1 received file could not be unpacked: bad1.zip.");
    EXPECT_EQ(ReceivedNames(), "0:Good.dat/Data;");
    EXPECT_TRUE(m_dialog->grab().save(QStringLiteral(SHOTS_DIR "/sync-refused-package.png")));
    QLabel* line = m_dialog->m_operationText;
    // heightForWidth is the height the wrapped text needs at the label's present width. A longer
    // message that no longer fits would be cut off.
    EXPECT_LE(line->heightForWidth(line->width()), line->height()) << "the whole text shows";

    // The next sync starts with no refusal of its own.
    Package("good.zip", {{"Good.dat", "good"}});
    EXPECT_EQ(Sync(Opening() + ServeAnswered("good.zip", "good.zip", "Data") + kNoMoreData), "Sync Complete.");
}

TEST_F(ReceiveSyncTest, PackageArrivesInChunksIsUnpackedAndItsArchiveDeleted)
{
    RequireIsolatedNetwork();
    // With chunks of 10000 this arrives as 10000, 10000 and 5000.
    PackageOfSize("herd.zip", "Herd.dat", 25000);
    Package("more.zip", {{"Cows.dat", "cows"}, {"data/Feed.dat", "feed"}});
    // serve waits for exactly one "NEXT_CHUNK|" before each of the three chunks; a fourth request
    // would be left over and fail the run.
    const std::string text = Sync(Opening() + ServeAnswered("herd.zip", "herd.zip", "Data") +
                                  ServeAnswered("more.zip", "more.zip", "Data") + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    // Each package is recorded under its first entry alone, which is why data/Feed.dat is missing
    // here and is not deleted at the end.
    EXPECT_EQ(ReceivedNames(), "0:Herd.dat/Data;1:Cows.dat/Data;");
    EXPECT_FALSE(m_folder.Exists("herd.zip"));
    EXPECT_FALSE(m_folder.Exists("more.zip"));
    EXPECT_EQ(m_folder.ReadFile("data/Feed.dat"), "feed") << "entries after the first stay";
    EXPECT_FALSE(m_folder.Exists("Herd.dat")) << "the first entries go at the end of the sync";
    EXPECT_FALSE(m_folder.Exists("Cows.dat"));
}

// The edge case of the chunk count: 20000 bytes are exactly two chunks. A program that waits for a
// short chunk to see the end would ask a third time and fail the verdict.
TEST_F(ReceiveSyncTest, ExactMultipleOfTheChunkAsksNoMore)
{
    RequireIsolatedNetwork();
    PackageOfSize("herd.zip", "Herd.dat", 20000);
    const std::string text = Sync(Opening() + ServeAnswered("herd.zip", "herd.zip", "Data") + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(ReceivedNames(), "0:Herd.dat/Data;");
}

// Two messages arrive in one write, so the program must split its input at the NUL and keep the
// rest. Reading one message per arrival would lose the announcement and the listener would wait in
// vain for NEXT_CHUNK.
TEST_F(ReceiveSyncTest, ParametersAndAnnouncementInOneWriteAreBothHandled)
{
    RequireIsolatedNetwork();
    Package("p.zip", {{"P.dat", "p"}});
    const std::string bytes = m_folder.ReadFile("listener/p.zip");
    // The archive's bytes may include line breaks and NULs, which would break up the script's line
    // if written as they are.
    const std::string escaped = Escaped(bytes);
    const std::string scenario = Opening() +
        "send-raw PARLOUR_PARAMS|Herd7|ENT9|0077|MILK1.DAT,MILK2.DAT|1\\0DATA_START|p.zip|Data|10000|" +
        std::to_string(bytes.size()) + "\\0\n"
        "expect NEXT_CHUNK|\n"
        "send-raw " + escaped + "\n"
        "expect MORE_DATA|\n" + kNoMoreData;
    EXPECT_EQ(Sync(scenario), "Sync Complete.");
    EXPECT_EQ(ReceivedNames(), "0:P.dat/Data;");
    EXPECT_EQ(theApp.m_strDatasetName.toStdString(), "Herd7");
    EXPECT_EQ(theApp.m_strEnterpriseCode.toStdString(), "ENT9");
    // Sent as 0077 and kept as 77: the leading zeros are dropped.
    EXPECT_EQ(theApp.m_strUserNo.toStdString(), "77");
    EXPECT_EQ(theApp.m_strMilkFiles.toStdString(), "MILK1.DAT,MILK2.DAT");
    EXPECT_EQ(theApp.m_str3G.toStdString(), "1");
    const std::string saved = m_folder.ReadFile("Vantry.Vkn");
    // rfind from position 0 only tests whether the file begins with this text, so later lines do
    // not matter. Herringbone is not part of the message; it shows that the parameters leave the
    // parlour type alone.
    EXPECT_EQ(saved.rfind("Herd7\r\nENT9\r\nHerringbone\r\n77\r\n1\r\nMILK1.DAT,MILK2.DAT\r\n", 0), 0u) << saved;
}

namespace {
// One package meant to escape the program folder, by an entry's name, by a link or by the
// archive's own name.
struct HostileCase {
    const char* label;
    const char* name;       // DATA_START name, as the scenario writes it
    std::string entry;      // the hostile entry, TOKEN replaced by a unique name
    // Makes the entry a symbolic link to the outside path instead of a file with text.
    bool symlink = false;
    // Serves random bytes in place of an archive; entry is not used then.
    bool corrupt = false;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.label;
}

class HostilePackageTest : public PackageSyncFixture, public ::testing::WithParamInterface<HostileCase> {};
}

// Serves the hostile package first and a loader after it, so the test also shows that a refusal
// does not stop the rest of the sync.
TEST_P(HostilePackageTest, IsAnsweredWithMoreDataWritesNothingOutsideAndTheLoaderStillRuns)
{
    RequireIsolatedNetwork();
    const HostileCase& c = GetParam();
    // The process id and the label make the name unique, so a file left by another run or case
    // cannot be mistaken for a write by this one.
    const std::string token = "vantry-outside-" + std::to_string(getpid()) + "-" + c.label;
    const std::string outside = Above(m_folder) + "/" + token;
    std::string entry = c.entry;
    // The placeholders are filled in here because neither the token nor the temporary folder is
    // known when the cases are listed. ABOVE/TOKEN becomes the full path stored in outside.
    if (const size_t at = entry.find("TOKEN"); at != std::string::npos)
        entry.replace(at, 5, token);
    if (const size_t at = entry.find("ABOVE"); at != std::string::npos)
        entry.replace(at, 5, Above(m_folder));

    if (c.corrupt) {
        std::ofstream(m_folder.PathOf("listener/bad.zip"), std::ios::binary) << RandomBytes(3000, 5);
    } else {
        ZipEntryPlan hostile{entry, "written outside"};
        if (c.symlink) {
            // A zip entry is a link only through its Unix mode, which counts when the entry is
            // marked as made by Unix. 0120000 is the link type, 0777 the permissions, and the
            // content is the link's target.
            hostile.madeByUnix = true;
            hostile.unixMode = 0120777;
            hostile.content = outside;
        }
        Package("bad.zip", {{"inside.dat", "inside"}, hostile});
    }
    Script("load.zip", "Load.bat", "echo ran > loader-ran.txt\n");

    const std::string text = Sync(Opening() + ServeAnswered("bad.zip", c.name, "Data") +
                                  ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, RefusedOne(c.name));
    EXPECT_EQ(ReceivedNames(), "0:Load.bat/Batch File;") << "the hostile package is not recorded";
    EXPECT_EQ(m_folder.ReadFile("loader-ran.txt"), "ran\n");
    EXPECT_FALSE(ExistsAt(outside)) << outside;
    // The place where the archive itself would land if ..\x.zip were followed.
    EXPECT_FALSE(ExistsAt(Above(m_folder) + "/x.zip"));
    EXPECT_FALSE(m_folder.Exists("C:")) << "no drive folder";
    EXPECT_FALSE(m_folder.Exists("link"));
    EXPECT_FALSE(m_folder.Exists("bad.zip")) << "a failed package is deleted too";
}

// In ArchiveNameLeaves the entry is harmless, so the refusal can come only from the announced
// name. DotDotInside starts below the program folder and leaves it on the way, which a test for a
// leading .. would miss.
INSTANTIATE_TEST_SUITE_P(
    Packages, HostilePackageTest,
    ::testing::Values(HostileCase{"Corrupt", "bad.zip", "", false, true},
                      HostileCase{"DotDot", "bad.zip", "../TOKEN"},
                      HostileCase{"Absolute", "bad.zip", "ABOVE/TOKEN"},
                      HostileCase{"Drive", "bad.zip", "C:\\TOKEN"},
                      HostileCase{"DotDotInside", "bad.zip", "a/../../TOKEN"},
                      HostileCase{"Symlink", "bad.zip", "link", true},
                      HostileCase{"ArchiveNameLeaves", "..\\\\x.zip", "fine.dat"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });

// A length of 0 still brings one request, though there are no bytes to send. The package then
// counts as received, and its empty archive fails to unpack like a corrupt one.
TEST_F(ReceiveSyncTest, EmptyAnnouncementIsCompleteAtOnceAndFailsItsUnpack)
{
    RequireIsolatedNetwork();
    const std::string text = Sync(Opening() + "send DATA_START|empty.zip|Data|10000|0\nexpect NEXT_CHUNK|\n"
                                  "expect MORE_DATA|\n" + kNoMoreData);
    EXPECT_EQ(text, RefusedOne("empty.zip"));
    EXPECT_EQ(ReceivedNames(), "");
    EXPECT_FALSE(m_folder.Exists("empty.zip"));
}

// A chunk size of 0 gives no step to count by. The program must ask once, take all 12000 bytes and
// not ask again in between.
TEST_F(ReceiveSyncTest, ChunkSizeOfZeroAsksOnlyOnce)
{
    RequireIsolatedNetwork();
    PackageOfSize("herd.zip", "Herd.dat", 12000);
    const std::string escaped = Escaped(m_folder.ReadFile("listener/herd.zip"));
    const std::string text = Sync(Opening() + "send DATA_START|herd.zip|Data|0|12000\nexpect NEXT_CHUNK|\n"
                                  "send-raw " + escaped + "\nexpect MORE_DATA|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(ReceivedNames(), "0:Herd.dat/Data;");
}

namespace {
// A package the client must refuse whole: answered as a failed one, and the program folder holds
// afterwards exactly what it held before.
struct RefusedPackageCase {
    const char* label;
    const char* name;  // the DATA_START name, as the scenario writes it
    // A function rather than a list, so the entries are built when the test runs and not while the
    // suites are being registered.
    std::vector<RawEntryPlan> (*entries)();
};

void PrintTo(const RefusedPackageCase& c, std::ostream* out)
{
    *out << c.label;
}

// A sound package, for the cases where only the announced name is at fault.
std::vector<RawEntryPlan> PlainPackage()
{
    return {RawEntry("pkg.dat", "package", false)};
}

// Twenty directory entries on one deflated mebibyte.
std::vector<RawEntryPlan> SharedData()
{
    // 1048576 zero bytes deflate to very little, and the nineteen others point at the same data by
    // index 0. The package would unpack to 20 mebibytes from one small entry.
    std::vector<RawEntryPlan> entries{RawEntry("f00.dat", std::string(1 << 20, '\0'), true)};
    for (int i = 1; i < 20; ++i) {
        RawEntryPlan shared;
        shared.name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".dat";
        shared.sameDataAs = 0;
        entries.push_back(shared);
    }
    return entries;
}

// The plain first entry is there to show that nothing of it stays when the second one is refused.
std::vector<RawEntryPlan> Zip64Sizes()
{
    RawEntryPlan entry = RawEntry("z64.dat", "sizes in ZIP64 fields", true);
    entry.zip64Sizes = true;
    return {RawEntry("a.dat", "a", false), entry};
}

// Two sound entries, one in a folder, then the last one that fails.
std::vector<RawEntryPlan> SoundPairThen(const RawEntryPlan& last)
{
    // Sound entries come first so that a program unpacking straight into its folder would already
    // have written two files and a folder when it meets the bad one.
    return {RawEntry("Load.bat", "echo loaded\n", true), RawEntry("data/Herd.dat", "herd", false), last};
}

std::vector<RawEntryPlan> LastEntryFailsItsCrc()
{
    RawEntryPlan last = RawEntry("Cows.dat", "cows", true);
    // Flipping one bit guarantees a different CRC while the data itself still inflates.
    last.crc ^= 1;
    return SoundPairThen(last);
}

// Declares 1000 bytes with the CRC of its first 1000, but inflates to a mebibyte.
std::vector<RawEntryPlan> LastEntryInflatesPastItsSize()
{
    const std::string content(1 << 20, 'c');
    RawEntryPlan last = RawEntry("Cows.dat", content, true);
    last.uncompressedSize = 1000;
    // A reader that stops at the declared 1000 bytes would find size and CRC both right. Only
    // noticing that the data goes on reveals the entry as false.
    last.crc = Crc32Of(content.substr(0, 1000));
    return SoundPairThen(last);
}

std::vector<RawEntryPlan> LastEntryIsBzip2()
{
    RawEntryPlan last = RawEntry("Cows.dat", "BZh91AY&SY stands in for bzip2 data", false);
    // The entry is refused for its method number; the bytes are not real bzip2 data.
    last.method = 12;
    return SoundPairThen(last);
}

// A name that the file system cuts at its NUL: the entry would be created as one of the program's
// own files or as the milk file.
std::vector<RawEntryPlan> NulAfter(const std::string& name, const std::string& rest)
{
    // Joined as a char, since a NUL inside a C string would end it. The full name differs from
    // Vantry.Vkn when compared by length, yet a system call that takes a C string stops at the NUL
    // and opens that very file.
    return {RawEntry("Load.bat", "echo loaded\n", true), RawEntry(name + '\0' + rest, "#!/bin/sh\necho package\n", false)};
}

std::vector<RawEntryPlan> NulAfterTheSettingsName()
{
    return NulAfter("Vantry.Vkn", ".txt");
}

// Nothing follows the NUL here, so the name differs from the program's by that one last character.
std::vector<RawEntryPlan> NulAfterTheProgramName()
{
    return NulAfter("Remote_Vantry", "");
}

std::vector<RawEntryPlan> NulAfterTheMilkName()
{
    return NulAfter("Milk.dat", ".txt");
}

// The lookup key file is optional; a folder of its name would stand where the user puts it.
std::vector<RawEntryPlan> EntryBelowTheLookupKeyName()
{
    return {RawEntry("Load.bat", "echo loaded\n", true), RawEntry("Vantry_Lookup.vkn/key.txt", "x", false)};
}

// Entries under the names of the program's own temporaries, which the clean-up at a start takes
// once the process named in them is gone.
std::vector<RawEntryPlan> TemporaryNamed(const std::string& folder, const std::string& rest)
{
    // Uses this process's own id, so the name is exactly of the kind a running program gives its
    // temporaries, whether at the top, in a folder or as a folder.
    const std::string name = folder + ".staged-" + std::to_string(getpid()) + "-" + rest;
    return {RawEntry("Load.bat", "echo loaded\n", true), RawEntry(name, "101,12.5\n", false)};
}

std::vector<RawEntryPlan> EntryNamedAsATemporaryFile()
{
    return TemporaryNamed("", "0.part");
}

std::vector<RawEntryPlan> EntryNamedAsATemporaryFileInAFolder()
{
    return TemporaryNamed("Herd/", "7.part");
}

std::vector<RawEntryPlan> EntryInAFolderNamedAsATemporaryFolder()
{
    return TemporaryNamed("", "1.dir/records.csv");
}

// What the program folder holds, the listener's own files aside: every name, and every file's
// bytes by their hash.
std::string FolderTree(const std::string& folder)
{
    const QDir root(QString::fromStdString(folder));
    QStringList names;
    QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = root.relativeFilePath(path);
        // Skips each name that begins with listener, so the package and other files of the
        // listener do not count as changes.
        if (name.startsWith(QLatin1String("listener")))
            continue;
        QFile file(path);
        // Folders, links and files that cannot be opened are listed by name only. Links are not
        // read, since their target may lie elsewhere.
        const bool read = it.fileInfo().isFile() && !it.fileInfo().isSymLink() && file.open(QIODevice::ReadOnly);
        names << (read ? name + QLatin1Char('=') +
                             QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                       : name);
    }
    // QDirIterator promises no order, and two listings of the same folder must give the same text.
    names.sort();
    return names.join(QLatin1Char(' ')).toStdString();
}

class RefusedPackageTest : public PackageSyncFixture, public ::testing::WithParamInterface<RefusedPackageCase> {};
}

// Compares the folder's full listing before and after, so a leftover folder, a temporary or a
// changed byte fails the test without being named in it.
TEST_P(RefusedPackageTest, IsAnsweredAsFailedAndLeavesNothing)
{
    RequireIsolatedNetwork();
    ASSERT_TRUE(WriteRawZip(m_folder.PathOf("listener/p.zip"), GetParam().entries()));
    StartListener(Opening() + ServeAnswered("p.zip", GetParam().name, "Data") + kNoMoreData);
    m_folder.WriteFile("Vantry.Vkn", "the parlour's settings");
    m_folder.WriteFile("Milk.dat", "the parlour's milk records\n");
    // Made before the listing is taken, so files that appear with the dialog belong to the state
    // before the sync.
    MakeDialog();
    // Without the program file in place, the case that aims at its name would have nothing to
    // overwrite.
    ASSERT_TRUE(m_folder.Exists("Remote_Vantry"));
    const std::string before = FolderTree(m_folder.Path());
    EXPECT_EQ(RunSync(), RefusedOne(GetParam().name));
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_EQ(ReceivedNames(), "");
    EXPECT_EQ(FolderTree(m_folder.Path()), before);
}

// The two names with folders carry a sound package: the program refuses either kind of slash in an
// archive's name, and no folder called new may stay behind.
INSTANTIATE_TEST_SUITE_P(
    Packages, RefusedPackageTest,
    ::testing::Values(RefusedPackageCase{"SharedData", "p.zip", SharedData},
                      RefusedPackageCase{"Zip64Sizes", "p.zip", Zip64Sizes},
                      RefusedPackageCase{"LastEntryFailsItsCrc", "p.zip", LastEntryFailsItsCrc},
                      RefusedPackageCase{"LastEntryInflatesPastItsSize", "p.zip", LastEntryInflatesPastItsSize},
                      RefusedPackageCase{"LastEntryIsBzip2", "p.zip", LastEntryIsBzip2},
                      RefusedPackageCase{"NameWithBackslashFolders", "new\\\\sub\\\\pkg.zip", PlainPackage},
                      RefusedPackageCase{"NameWithSlashFolders", "new/sub/pkg.zip", PlainPackage},
                      RefusedPackageCase{"EntryNamedSettingsBeforeANul", "p.zip", NulAfterTheSettingsName},
                      RefusedPackageCase{"EntryNamedProgramBeforeANul", "p.zip", NulAfterTheProgramName},
                      RefusedPackageCase{"EntryNamedMilkFileBeforeANul", "p.zip", NulAfterTheMilkName},
                      RefusedPackageCase{"EntryBelowTheLookupKeyName", "p.zip", EntryBelowTheLookupKeyName},
                      RefusedPackageCase{"EntryNamedAsATemporaryFile", "p.zip", EntryNamedAsATemporaryFile},
                      RefusedPackageCase{"EntryNamedAsATemporaryFileInAFolder", "p.zip", EntryNamedAsATemporaryFileInAFolder},
                      RefusedPackageCase{"EntryInAFolderNamedAsATemporaryFolder", "p.zip",
                                         EntryInAFolderNamedAsATemporaryFolder}),
    [](const ::testing::TestParamInfo<RefusedPackageCase>& info) { return std::string(info.param.label); });
