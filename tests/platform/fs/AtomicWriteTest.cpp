/*
 * Checks that file writes and copies replace their target in one step or leave it untouched. Each
 * test works in a temporary folder of its own, usually laying down an old file, running the call
 * and comparing the content. Many also list the folder afterwards, which shows whether a temporary
 * file stayed behind. The last two tests kill a child process before its rename, where no clean-up
 * code of its own can run, and let StagedFile::RemoveLeftovers take what is left.
 */
#include "AtomicWrite.h"
#include "StagedFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {
class AtomicWriteTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    // Hidden names are listed so that a leftover with a leading dot would show. A FIFO would not,
    // as QDir::System is absent.
    QStringList Entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static void Write(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Put(FILE* file, const std::string& bytes)
    {
        return fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }

    QTemporaryDir m_dir;
};
}

TEST_F(AtomicWriteTest, ReplacesTheFileAndKeepsItsPermissions)
{
    Write(P("page.tif"), "old page");
    chmod(P("page.tif").c_str(), 0640);
    // The writer's result decides: true lets the new content take the place of the old, false
    // discards it.
    EXPECT_TRUE(WriteFileAtomically(P("page.tif"), [](FILE* f) { return Put(f, "new"); }));
    EXPECT_EQ(Read(P("page.tif")), "new");
    struct stat st {};
    ASSERT_EQ(stat(P("page.tif").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), QStringList{"page.tif"});
}

TEST_F(AtomicWriteTest, CreatesAMissingFile)
{
    EXPECT_TRUE(WriteFileAtomically(P("new.tif"), [](FILE* f) { return Put(f, "bytes"); }));
    EXPECT_EQ(Read(P("new.tif")), "bytes");
}

TEST_F(AtomicWriteTest, AFailedWriterLeavesTheOldFileWhole)
{
    Write(P("page.tif"), "the whole old page");
    // Half the new content is written before the writer gives up, as on a full disk.
    EXPECT_FALSE(WriteFileAtomically(P("page.tif"), [](FILE* f) { return Put(f, "half") && false; }));
    EXPECT_EQ(Read(P("page.tif")), "the whole old page");
    EXPECT_EQ(Entries(), QStringList{"page.tif"});
}

TEST_F(AtomicWriteTest, FailsWithoutATraceWhenTheTargetCannotBeReplaced)
{
    // A folder that is not empty stands where the file should go, so the new file cannot be
    // renamed over it.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("page.tif/inside"));
    EXPECT_FALSE(WriteFileAtomically(P("page.tif"), [](FILE* f) { return Put(f, "new"); }));
    EXPECT_TRUE(QDir(QString::fromStdString(P("page.tif/inside"))).exists());
    EXPECT_EQ(Entries(), QStringList{"page.tif"});
    EXPECT_FALSE(WriteFileAtomically(P("missing/page.tif"), [](FILE* f) { return Put(f, "new"); }));
}

TEST_F(AtomicWriteTest, TakesACp1252Path)
{
    // The byte E9 is é in code page 1252; on disk the name has to appear in UTF-8, as C3 A9.
    const std::string name = "caf\xE9.tif";
    EXPECT_TRUE(WriteFileAtomically(P(name), [](FILE* f) { return Put(f, "x"); }));
    EXPECT_EQ(Entries(), QStringList{QString::fromUtf8("caf\xC3\xA9.tif")});
}

TEST_F(AtomicWriteTest, TakesFileSystemNamesAsTheyAre)
{
    // Загрузка: a name the code page cannot write.
    const std::string name = "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0";
    // This call and the copy use the bytes of the path as they are, without the code page
    // conversion of WriteFileAtomically.
    EXPECT_TRUE(WriteFsFileAtomically(P(name), [](FILE* f) { return Put(f, "settings"); }));
    EXPECT_EQ(Read(P(name)), "settings");
    EXPECT_TRUE(CopyFileAtomically(P(name), P(name + ".copy"), 0755));
    EXPECT_EQ(Read(P(name + ".copy")), "settings");
    EXPECT_EQ(Entries(), (QStringList{QString::fromStdString(name), QString::fromStdString(name + ".copy")}));
}

TEST_F(AtomicWriteTest, CopiesAProgramOverTheOldOneWithTheGivenMode)
{
    Write(P("new"), "new program");
    Write(P("program"), "old program");
    // The old mode differs from the one asked for, so 0755 afterwards cannot have been kept from
    // the old file.
    ASSERT_EQ(chmod(P("program").c_str(), 0600), 0);
    EXPECT_TRUE(CopyFileAtomically(P("new"), P("program"), 0755));
    EXPECT_EQ(Read(P("program")), "new program");
    struct stat st {};
    ASSERT_EQ(stat(P("program").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(Entries(), (QStringList{"new", "program"}));
}

TEST_F(AtomicWriteTest, ACopyFromAMissingFileLeavesTheOldOne)
{
    Write(P("program"), "old program");
    EXPECT_FALSE(CopyFileAtomically(P("missing"), P("program"), 0755));
    EXPECT_EQ(Read(P("program")), "old program");
    EXPECT_EQ(Entries(), QStringList{"program"});
}

// A copy killed before its rename leaves a whole or partial copy under a staged file's name, which
// the clean-up of leftovers takes once the process is gone; a user's file of a similar name stays.
TEST_F(AtomicWriteTest, ACopyKilledBeforeItsRenameLeavesOnlyWhatTheLeftoverCleanUpTakes)
{
    Write(P("program"), "old program");
    Write(P("program.a1B2c3"), "a user's file");
    // A FIFO as the source lets the test hold the copy half-way: the copier's reads wait for as
    // long as the pipe stays open and empty.
    ASSERT_EQ(mkfifo(P("new").c_str(), 0600), 0);
    const pid_t copier = fork();
    // The child leaves through _exit, so it does not run the destructor that would delete the
    // shared temporary folder.
    if (copier == 0)
        _exit(CopyFileAtomically(P("new"), P("program"), 0755) ? 0 : 1);
    ASSERT_GT(copier, 0);
    const int pipe = open(P("new").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(write(pipe, "half a program", 14), 14);
    // The copy's file shows beside the three names; the copier then waits for the rest.
    QDir folder(m_dir.path());
    const auto all = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Polls with up to 10000 waits of 1 ms, about ten seconds or more, until a fourth entry joins
    // new, program and program.a1B2c3.
    for (int probe = 0; probe < 10000 && folder.entryList(all).size() < 4; ++probe)
        usleep(1000);
    ASSERT_EQ(folder.entryList(all).size(), 4) << folder.entryList(all).join(u' ').toStdString();
    // The kill comes before the pipe is closed, since closing would look like the end of the
    // source and let the copy finish.
    kill(copier, SIGKILL);
    // Until it is reaped, the killed child still holds its process id.
    ASSERT_EQ(waitpid(copier, nullptr, 0), copier);
    close(pipe);

    StagedFile::RemoveLeftovers(m_dir.path().toStdString());
    EXPECT_EQ(folder.entryList(all), (QStringList{"new", "program", "program.a1B2c3"}));
    EXPECT_EQ(Read(P("program")), "old program");
}

// A write killed before its rename leaves the new content under a staged file's name, which the
// clean-up of the folder alone takes once the process is gone; the file keeps its old content.
TEST_F(AtomicWriteTest, AWriteKilledBeforeItsRenameLeavesOnlyWhatTheLeftoverCleanUpTakes)
{
    Write(P("LastScanner.VKN"), "MANUFACTURER=old\r\n");
    const pid_t writer = fork();
    if (writer == 0) {
        WriteFileAtomically(P("LastScanner.VKN"), [](FILE* f) {
            Put(f, "MANUFACTURER=new\r\n");
            // SIGKILL discards what stdio still buffers, so the new content is flushed to the file
            // first.
            std::fflush(f);
            raise(SIGKILL);
            return true;
        });
        // Reached only if the writer did not kill the process, and the WIFSIGNALED check then
        // fails the test.
        _exit(0);
    }
    ASSERT_GT(writer, 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(Entries().size(), 2) << Entries().join(u' ').toStdString();

    StagedFile::RemoveLeftovers(m_dir.path().toStdString(), false);
    EXPECT_EQ(Entries(), QStringList{"LastScanner.VKN"});
    EXPECT_EQ(Read(P("LastScanner.VKN")), "MANUFACTURER=old\r\n");
}
