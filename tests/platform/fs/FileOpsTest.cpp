/*
 * Runs the file helpers on real files, with a fresh temporary directory for each test that P turns
 * names into paths for. Write and Read use plain C++ streams instead of the helpers, so a test
 * prepares and inspects the disk independently of what it checks. The tests mostly pair a returned
 * result with a look at the disk afterwards, because a refused move or copy must also leave both
 * sides as they were. Some helpers take names in the Windows code page while the Fs ones take the
 * file system's own bytes, and accented names check both kinds.
 */
#include "FileOps.h"
#include "NamedPipePage.h"
#include "WildcardMatch.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
// Opening truncates, so writing to a name that exists replaces its bytes. The path goes to the
// system as it is, without any code page translation.
void Write(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, the same as an empty file; tests that
// care about the difference also ask PathExists.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileOpsTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    QTemporaryDir m_dir;
};
}

TEST_F(FileOpsTest, MoveRenamesWhenTheTargetIsFree)
{
    Write(P("page.tif"), "page");
    ASSERT_TRUE(CreateFolder(P("INV 1001")));
    EXPECT_TRUE(MoveNoReplace(P("page.tif"), P("INV 1001/page.tif")));
    EXPECT_FALSE(PathExists(P("page.tif")));
    EXPECT_EQ(Read(P("INV 1001/page.tif")), "page");
}

TEST_F(FileOpsTest, MoveAndCopyNeverOverwrite)
{
    // The two contents differ, so neither call can count the target as a finished copy of the
    // source.
    Write(P("new.tif"), "new page");
    Write(P("old.tif"), "old page");
    EXPECT_FALSE(MoveNoReplace(P("new.tif"), P("old.tif")));
    EXPECT_FALSE(CopyNoReplace(P("new.tif"), P("old.tif")));
    EXPECT_EQ(Read(P("new.tif")), "new page");
    EXPECT_EQ(Read(P("old.tif")), "old page");
}

TEST_F(FileOpsTest, CopyKeepsTheSourceAndFailsOnAMissingOne)
{
    // At 200000 bytes, a copy loop with a smaller buffer has to go round more than once.
    Write(P("a.tif"), std::string(200000, 'x'));
    EXPECT_TRUE(CopyNoReplace(P("a.tif"), P("b.tif")));
    EXPECT_EQ(Read(P("b.tif")), std::string(200000, 'x'));
    EXPECT_TRUE(PathExists(P("a.tif")));
    // The source is missing, and the failed copy must not leave an empty target behind either.
    EXPECT_FALSE(CopyNoReplace(P("missing.tif"), P("c.tif")));
    EXPECT_FALSE(PathExists(P("c.tif")));
}

TEST_F(FileOpsTest, MoveAcrossFileSystemsCopiesThenRemoves)
{
    // On Linux /dev/shm is a memory file system, usually apart from the temporary directory's, and
    // a plain rename cannot cross from one to the other.
    QTemporaryDir shm(QStringLiteral("/dev/shm/fileops-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    const std::string target = shm.path().toStdString() + "/page.tif";
    Write(P("page.tif"), "page");
    EXPECT_TRUE(MoveNoReplace(P("page.tif"), target));
    EXPECT_FALSE(PathExists(P("page.tif")));
    EXPECT_EQ(Read(target), "page");

    // The target now holds "page", which is not what again.tif holds, so the slower route across
    // file systems must refuse it just as a rename would.
    Write(P("again.tif"), "again");
    EXPECT_FALSE(MoveNoReplace(P("again.tif"), target));
    EXPECT_EQ(Read(target), "page");
    EXPECT_EQ(Read(P("again.tif")), "again");
}

// An interrupted move across file systems can leave the page whole in both places.
TEST_F(FileOpsTest, APageAlreadyWholeAtTheTargetIsMovedByRemovingTheOriginal)
{
    ASSERT_TRUE(CreateFolder(P("INV 1")));
    // Both places hold the same 300000 bytes, so the move counts as done once the original is
    // gone.
    Write(P("page.tif"), std::string(300000, 'p'));
    Write(P("INV 1/page.tif"), std::string(300000, 'p'));
    EXPECT_TRUE(MoveNoReplace(P("page.tif"), P("INV 1/page.tif")));
    EXPECT_FALSE(PathExists(P("page.tif")));
    EXPECT_EQ(Read(P("INV 1/page.tif")), std::string(300000, 'p'));

    // Another page of the same name is no copy of it.
    for (const std::string& other : {std::string(300000, 'q'), std::string(299999, 'p'), std::string()}) {
        // The three others are a page of equal length with other bytes, one a byte shorter and an
        // empty one. The 299999-byte one is the start of the page, so a comparison that stopped
        // where the shorter file ends would take it for a copy and remove the original.
        Write(P("page.tif"), std::string(300000, 'p'));
        Write(P("INV 1/other.tif"), other);
        EXPECT_FALSE(MoveNoReplace(P("page.tif"), P("INV 1/other.tif")));
        EXPECT_EQ(Read(P("page.tif")), std::string(300000, 'p'));
        EXPECT_EQ(Read(P("INV 1/other.tif")), other);
    }
}

// Neither holds the page once the page is gone: a move onto one leaves the page where it is.
TEST_F(FileOpsTest, ALinkToThePageOrThePageItselfIsNoCopyOfIt)
{
    ASSERT_TRUE(CreateFolder(P("INV 1")));
    Write(P("page.tif"), "page");
    ASSERT_EQ(symlink(P("page.tif").c_str(), P("INV 1/linked.tif").c_str()), 0);
    ASSERT_EQ(link(P("page.tif").c_str(), P("INV 1/hard.tif").c_str()), 0);
    // INV 2 leads back to the directory itself, which makes INV 2/page.tif a second path to
    // page.tif.
    ASSERT_EQ(symlink(m_dir.path().toStdString().c_str(), P("INV 2").c_str()), 0);
    for (const char* target : {"INV 1/linked.tif", "INV 1/hard.tif", "INV 2/page.tif", "page.tif"}) {
        // Each target reads as "page", so comparing bytes alone would say yes; the answer has to
        // come from which file it is.
        EXPECT_FALSE(IsCopyOf(P(target), P("page.tif"))) << target;
        EXPECT_FALSE(MoveNoReplace(P("page.tif"), P(target))) << target;
        // Read follows links, so it could not tell if the page had been replaced by a link; this
        // can.
        EXPECT_FALSE(IsSymbolicLink(P("page.tif"))) << target;
        EXPECT_EQ(Read(P("page.tif")), "page") << target;
    }
    // Sameness is judged after following links, for files and for folders alike.
    EXPECT_TRUE(IsSameFile(P("INV 2/page.tif"), P("page.tif")));
    EXPECT_TRUE(IsSameFile(P("INV 2"), m_dir.path().toStdString()));
    EXPECT_FALSE(IsSameFile(P("INV 1"), m_dir.path().toStdString()));
}

TEST_F(FileOpsTest, ErrorsOfReadingAndDeletingAPageAreTheSystems)
{
    Write(P("page.tif"), "page");
    // Zero means success, otherwise the value is an errno code. A folder exists but is no regular
    // file, hence EINVAL and not ENOENT.
    EXPECT_EQ(RegularFileError(P("page.tif")), 0);
    EXPECT_EQ(RegularFileError(P("missing.tif")), ENOENT);
    EXPECT_EQ(RegularFileError(m_dir.path().toStdString()), EINVAL);
    EXPECT_EQ(DeleteFileError(P("page.tif")), 0);
    // The first delete took the file away, so the same call now reports it missing.
    EXPECT_EQ(DeleteFileError(P("page.tif")), ENOENT);
}

TEST_F(FileOpsTest, ACopyThatCannotFinishLeavesNothingBehind)
{
    ASSERT_TRUE(CreateFolder(P("Deleted")));
    Write(P("page.tif"), "new");
    Write(P("Deleted/page.tif"), "old");
    EXPECT_FALSE(CopyNoReplace(P("page.tif"), P("Deleted/page.tif")));
    EXPECT_FALSE(CopyNoReplace(P("page.tif"), P("Missing/page.tif")));
    // Hidden entries are listed too, so a temporary file with a leading dot would also show up as
    // an unexpected second name.
    EXPECT_EQ(QDir(QString::fromStdString(P("Deleted"))).entryList(QDir::Files | QDir::Hidden),
              QStringList {"page.tif"});
    EXPECT_EQ(Read(P("Deleted/page.tif")), "old");
}

TEST_F(FileOpsTest, WhatAnInterruptedCopyLeavesIsNoPage)
{
    // In these names .tif is followed by a further six-character ending, so a search for "*.tif"
    // does not pick up a half-written copy as a page.
    for (const char* left : {"page.tif.AbC123", "2024-05-03 10-00-00-001.tif.x9Y8z7"})
        EXPECT_FALSE(WildcardMatch("*.tif", std::string(kPartialCopyPrefix) + left)) << left;
}

TEST_F(FileOpsTest, ANamedPipeIsNoFileAndNeverBlocks)
{
    // Opening a named pipe for reading normally waits until a writer comes, so a helper that
    // opened it like an ordinary file would hang here.
    const NamedPipePage pipe(P("pipe.tif"));
    ASSERT_TRUE(pipe.Created());
    std::string content;
    EXPECT_FALSE(ReadWholeFile(P("pipe.tif"), content));
    EXPECT_FALSE(CopyNoReplace(P("pipe.tif"), P("copy.tif")));
    EXPECT_FALSE(PathExists(P("copy.tif")));
    EXPECT_EQ(OpenRegularFile(P("pipe.tif")), -1);
    // Asked last, so that it covers the read, the copy and the open above.
    EXPECT_FALSE(pipe.ReaderWasStuck());
}

TEST_F(FileOpsTest, CreatesOneLevelOnly)
{
    EXPECT_TRUE(CreateFolder(P("Scanned Documents")));
    EXPECT_TRUE(CreateFolder(P("Scanned Documents")));  // already there counts
    // The parent is missing and is not made along the way.
    EXPECT_FALSE(CreateFolder(P("missing/child")));
    EXPECT_TRUE(IsDirectory(P("Scanned Documents")));
}

TEST_F(FileOpsTest, MakingAFolderGivesTheSystemsReason)
{
    EXPECT_EQ(MakeFolder(P("Deleted")), 0);
    EXPECT_EQ(MakeFolder(P("Deleted")), 0);  // already there counts
    Write(P("file"), "not a folder");
    // The system's mkdir reports EEXIST for any name in use; here a plain file in the way gives
    // ENOTDIR, while a folder already there gives 0.
    EXPECT_EQ(MakeFolder(P("file")), ENOTDIR);
    EXPECT_EQ(MakeFolder(P("missing/child")), ENOENT);
    EXPECT_EQ(SystemErrorText(ENOTDIR), "Not a directory");
}

TEST_F(FileOpsTest, ACopyGivesTheSystemsReasonAndFilesCompareByTheirBytes)
{
    Write(P("page.tif"), "page");
    Write(P("other.tif"), "other");
    Write(P("folder"), "a file");
    EXPECT_EQ(CopyNoReplaceError(P("page.tif"), P("other.tif")), EEXIST);
    // "folder" is a regular file, so the path cannot lead through it. That differs from a missing
    // parent, which would be ENOENT.
    EXPECT_EQ(CopyNoReplaceError(P("page.tif"), P("folder/page.tif")), ENOTDIR);
    EXPECT_EQ(CopyNoReplaceError(P("page.tif"), P("copy.tif")), 0);
    EXPECT_TRUE(IsCopyOf(P("copy.tif"), P("page.tif")));
    EXPECT_FALSE(IsCopyOf(P("other.tif"), P("page.tif")));
    EXPECT_FALSE(IsCopyOf(P("missing.tif"), P("page.tif")));
}

TEST_F(FileOpsTest, NamesAreCp1252OnTheWayInAndUtf8OnDisk)
{
    // Byte E8 is è in code page 1252; on disk the name must hold the two UTF-8 bytes C3 A8, which
    // is what the QDir lookup asks for.
    ASSERT_TRUE(CreateFolder(P("77-Cr\xe8me")));
    EXPECT_TRUE(QDir(m_dir.path()).exists(QString::fromUtf8("77-Cr\u00e8me")));
}

TEST_F(FileOpsTest, ReadsAWholeRegularFileOnly)
{
    // The length 21 takes in the zero byte after .mdb and the literal's own closing zero, so a
    // reader that stops at a zero or changes line ends fails the comparison.
    const std::string bytes = std::string("Data\\Farm.mdb\0tail\r\n", 21) + std::string(10000, 'x');
    Write(P("Scanner.Vkn"), bytes);
    // Starts out filled, to show that reading replaces the content and does not append to it.
    std::string content = "old";
    EXPECT_TRUE(ReadWholeFile(P("Scanner.Vkn"), content));
    EXPECT_EQ(content, bytes);

    // Created under its UTF-8 name and then asked for with the single byte E8, so the read must
    // translate the name.
    Write(P("Cr\xc3\xa8me.vkn"), "accented");
    EXPECT_TRUE(ReadWholeFile(P("Cr\xe8me.vkn"), content));
    EXPECT_EQ(content, "accented");

    ASSERT_TRUE(CreateFolder(P("folder")));
    EXPECT_FALSE(ReadWholeFile(P("folder"), content));
    EXPECT_FALSE(ReadWholeFile(P("missing.vkn"), content));
}

TEST_F(FileOpsTest, AFolderReachedThroughALinkIsAFolder)
{
    ASSERT_TRUE(CreateFolder(P("disk")));
    ASSERT_EQ(symlink(P("disk").c_str(), P("store").c_str()), 0);
    // IsDirectory follows the link, IsSymbolicLink looks at the link itself, so both are true for
    // "store".
    EXPECT_TRUE(IsDirectory(P("store")));
    EXPECT_TRUE(IsSymbolicLink(P("store")));
    EXPECT_TRUE(IsDirectory(P("disk")));
    EXPECT_FALSE(IsSymbolicLink(P("disk")));
    EXPECT_FALSE(IsSymbolicLink(P("missing")));
}

TEST_F(FileOpsTest, FileSystemNamesGoThroughAsTheyAre)
{
    // Names the code page can write, and one it cannot (Загрузка); all as the file system holds them.
    for (const std::string name : {"Vantry.Vkn", "Ferm\xC3\xA9.vkn", "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0"}) {
        // The folder is made with QDir and not CreateFolder, which would read these bytes as code
        // page 1252 and create another name.
        const std::string folder = P(name + ".d");
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
        Write(P(name), "bytes of " + name);
        std::string content;
        EXPECT_TRUE(ReadWholeFsFile(P(name), content)) << name;
        EXPECT_EQ(content, "bytes of " + name);
        EXPECT_TRUE(IsRegularFsFile(P(name))) << name;
        EXPECT_FALSE(IsRegularFsFile(folder)) << name;
        EXPECT_TRUE(DeleteFsFile(P(name))) << name;
        EXPECT_FALSE(IsRegularFsFile(P(name))) << name;
        EXPECT_TRUE(RemoveFsFolder(folder)) << name;
    }
    // Every file and folder of the loop must have been removed under exactly the name it was made
    // with.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

TEST_F(FileOpsTest, AnOpenFileLiesWhereItsLinksLeadAndNowhereOnceDeleted)
{
    ASSERT_TRUE(CreateFolder(P("records")));
    Write(P("records/Milk.dat"), "101,12.5\n");
    ASSERT_EQ(symlink(P("records/Milk.dat").c_str(), P("Milk.dat").c_str()), 0);
    const int fd = OpenRegularFile(P("Milk.dat"));
    ASSERT_GE(fd, 0);
    // The temporary directory may itself be reached through a link, so the expected path is
    // resolved first.
    const std::string real = QDir(m_dir.path()).canonicalPath().toStdString() + "/records/";
    EXPECT_EQ(FsPathOfOpenFile(fd), real + "Milk.dat");
    ASSERT_EQ(rename(P("records/Milk.dat").c_str(), P("records/Milk.old").c_str()), 0);
    // The name was changed after the open, so the answer must come from the descriptor and not
    // from the path it was opened with.
    EXPECT_EQ(FsPathOfOpenFile(fd), real + "Milk.old") << "where it lies now";
    // Its old place "(deleted)" appended is a name another file may have.
    Write(P("records/Milk.old (deleted)"), "another file");
    ASSERT_EQ(unlink(P("records/Milk.old").c_str()), 0);
    // Linux shows a deleted open file as its old path with " (deleted)" added. A file of that name
    // exists here, so checking that the path exists would not be enough to rule it out.
    EXPECT_EQ(FsPathOfOpenFile(fd), std::nullopt);
    close(fd);
}
