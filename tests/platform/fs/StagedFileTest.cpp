/*
 * Checks that a file written in stages appears under its real name only on commit, and that
 * temporary entries left by ended processes are cleaned up. StagedFile writes into a folder held
 * open by TargetFolder, so the folder must be opened first. Temporary names carry a process id,
 * and the cleanup removes an entry only if its name fits the pattern and that process is gone. The
 * tests compare whole directory listings, so an entry too many or too few fails them.
 */
#include "EndedProcess.h"
#include "StagedFile.h"
#include "TargetFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {
class StagedFileTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    QStringList Entries(const std::string& folder = "") const
    {
        // Staged names begin with a dot, so without Hidden they would be missing from the listing;
        // System adds entries such as broken links.
        return QDir(QString::fromStdString(P(folder))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    QTemporaryDir m_dir;
};
}

TEST_F(StagedFileTest, ShowsUnderItsNameOnlyWhenCommitted)
{
    TargetFolder folder;
    // Nothing has made "program" yet, so Open has to create it.
    ASSERT_TRUE(folder.Open(P("program")));
    {
        // The inner block ends the object's life without a commit, and its destructor must take
        // the temporary file away.
        StagedFile file(folder.Fd(), "package.zip");
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.Write("half", 4));
        EXPECT_EQ(Entries("program").size(), 1);
        EXPECT_FALSE(Entries("program").contains("package.zip"));
    }
    EXPECT_TRUE(Entries("program").isEmpty()) << "dropped without a commit, nothing stays";

    StagedFile file(folder.Fd(), "package.zip");
    ASSERT_TRUE(file.Write("whole", 5));
    ASSERT_TRUE(file.Commit(0640, 1700000000));
    EXPECT_EQ(Entries("program"), QStringList{"package.zip"});
    EXPECT_EQ(Read(P("program/package.zip")), "whole");
    struct stat st {};
    ASSERT_EQ(stat(P("program/package.zip").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions, which must be exactly those
    // given to Commit.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtime, 1700000000);
}

TEST_F(StagedFileTest, LeftoversOfEndedProcessesGoAndALiveOnesStay)
{
    // A real id whose process has ended, as opposed to getpid(), which is surely alive.
    const pid_t gone = EndedProcessId();
    ASSERT_GT(gone, 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("program/sub"))));
    const std::string leftover = ".staged-" + std::to_string(gone) + "-7.part";
    const std::string zipLeftover = ".staged-" + std::to_string(gone) + "-zip.part";
    const std::string live = ".staged-" + std::to_string(getpid()) + "-0.part";
    // The first two should go. The live one stays, and so do the last three, whose names lack a
    // process id or the right form.
    for (const std::string& name : {leftover, zipLeftover, live, std::string(".staged-notes.txt"), std::string(".staged-x.part"), std::string("a.part")})
        std::ofstream(P("program/sub/" + name)) << "x";
    // The same name one level up shows that both the folder itself and its subfolders are cleaned.
    std::ofstream(P("program/" + leftover)) << "x";
    // A folder an unpack was building, one it is building now, and a folder under a file's
    // temporary name (someone's folder that was swapped aside): only the first goes.
    const std::string folderLeftover = ".staged-" + std::to_string(gone) + "-8.dir";
    const std::string liveFolder = ".staged-" + std::to_string(getpid()) + "-1.dir";
    const std::string folderUnderAFilesName = ".staged-" + std::to_string(gone) + "-10.part";
    for (const std::string& folder : {folderLeftover, liveFolder, folderUnderAFilesName}) {
        // The folders are filled two levels deep, so removing one means emptying it first.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("program/" + folder + "/a/b"))));
        std::ofstream(P("program/" + folder + "/a/b/x.dat")) << "x";
    }
    // A link of that name is no folder of ours, and what it points at is left alone.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("elsewhere"))));
    std::ofstream(P("elsewhere/kept.dat")) << "x";
    const std::string linkLeftover = ".staged-" + std::to_string(gone) + "-9.dir";
    ASSERT_EQ(symlink(P("elsewhere").c_str(), P("program/" + linkLeftover).c_str()), 0);

    StagedFile::RemoveLeftovers(P("program"));
    QStringList expected{QString::fromStdString(linkLeftover), QString::fromStdString(liveFolder),
                         QString::fromStdString(folderUnderAFilesName), "sub"};
    // Both lists are sorted the same way, so the order QDir lists names in does not matter.
    expected.sort();
    QStringList left = Entries("program");
    left.sort();
    EXPECT_EQ(left, expected);
    // A folder could survive by name yet lose its contents, so the files inside are checked as
    // well.
    EXPECT_EQ(Entries("program/" + liveFolder + "/a/b"), QStringList{"x.dat"});
    EXPECT_EQ(Entries("program/" + folderUnderAFilesName + "/a/b"), QStringList{"x.dat"});
    EXPECT_EQ(Entries("elsewhere"), QStringList{"kept.dat"});
    EXPECT_EQ(Entries("program/sub"),
              (QStringList{QString::fromStdString(live), ".staged-notes.txt", ".staged-x.part", "a.part"}));
}
