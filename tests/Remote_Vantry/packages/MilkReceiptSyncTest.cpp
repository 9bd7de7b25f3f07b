// The listener's receipt deletes the milk file only while it is still the file that was zipped:
// records written after the zipping are not in what the listener has. Through a link, the file
// deleted is the one zipped, never the link.
#include "PackageSyncFixture.h"

#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "CUnzipper.h"
#include "EventPump.h"
#include "FileTimes.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {
// How the milk file changes once zipped; what it holds then.
struct MilkChangeCase {
    const char* label;
    std::string (*change)(const std::string& path, const std::string& milk);
};

void PrintTo(const MilkChangeCase& c, std::ostream* out)
{
    *out << c.label;
}

std::string AppendRecord(const std::string& path, const std::string& milk)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << "102,9.5\n";
    return milk + "102,9.5\n";
}

// Same bytes, same time, another file: as a program that saves through a new file does.
std::string ReplaceWithACopy(const std::string& path, const std::string& milk)
{
    const std::string copy = path + ".new";
    std::ofstream(copy, std::ios::binary) << milk;
    SetModificationTime(copy, ModificationTime(path));
    EXPECT_EQ(std::rename(copy.c_str(), path.c_str()), 0);
    return milk;
}

// Same file and size, written again: only its time tells.
std::string WriteAgainLater(const std::string& path, const std::string& milk)
{
    timespec later = ModificationTime(path);
    later.tv_sec += 1;
    SetModificationTime(path, later);
    return milk;
}

// Other bytes of the same length.
std::string Inverted(const std::string& milk)
{
    std::string other = milk;
    for (char& c : other)
        c = static_cast<char>(~c);
    return other;
}

// Same file, size and time: the bytes overwritten where they lie, the time put back after.
std::string RewriteInPlaceKeepingTheTime(const std::string& path, const std::string& milk)
{
    const timespec zipped = ModificationTime(path);
    const std::string other = Inverted(milk);
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
    close(fd);
    SetModificationTime(path, zipped);
    return other;
}

// `cp -p` onto the milk file from a copy that carries its time: same file, size and time.
std::string CopyOverKeepingTheTime(const std::string& path, const std::string& milk)
{
    const std::string source = path + ".other";
    const std::string other = Inverted(milk);
    std::ofstream(source, std::ios::binary) << other;
    SetModificationTime(source, ModificationTime(path));
    EXPECT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-p"), QString::fromStdString(source),
                                                       QString::fromStdString(path)}),
              0);
    EXPECT_EQ(std::remove(source.c_str()), 0);
    return other;
}

class MilkReceiptSyncTest : public PackageSyncFixture, public ::testing::WithParamInterface<MilkChangeCase> {};
}

TEST_P(MilkReceiptSyncTest, AMilkFileChangedOnceZippedStaysWhole)
{
    RequireIsolatedNetwork();
    const std::string milk = RandomBytes(20000, 12);
    m_folder.WriteFile("Milk.dat", milk);
    Script("load.zip", "Load.bat", "true\n");
    StartListener(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                  "send KEEP_ALIVE_MILK\nupload-expect\npull 3 listener/upload.zip\n"
                  "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n");
    MakeDialog();
    ClickSync();
    // The archive is read before the announcement; the listener pulls it only after.
    ASSERT_TRUE(PumpUntil([this] { return m_dialog->m_nUploadSize > 0 || !m_dialog->m_bSyncInProgress; }, 60000));
    ASSERT_TRUE(m_dialog->m_bSyncInProgress) << OperationText();
    const std::string changed = GetParam().change(m_folder.PathOf("Milk.dat"), milk);
    ASSERT_TRUE(WaitUntilSyncEnds(60000)) << OperationText();
    EXPECT_EQ(OperationText(), "Sync Complete, but the milk file changed during the sync and is kept (Milk.dat).");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_EQ(m_folder.ReadFile("Milk.dat"), changed) << "kept whole for the next sync";

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(m_folder.PathOf("listener/upload.zip")));
    ASSERT_TRUE(unzipper.UnzipTo(m_folder.PathOf("listener/unpacked")));
    EXPECT_EQ(m_folder.ReadFile("listener/unpacked/Milk.dat"), milk) << "the listener has the file as zipped";
    EXPECT_EQ(TemporaryFiles(), "");
}

INSTANTIATE_TEST_SUITE_P(Changes, MilkReceiptSyncTest,
                         ::testing::Values(MilkChangeCase{"RecordAppended", AppendRecord},
                                           MilkChangeCase{"ReplacedByACopy", ReplaceWithACopy},
                                           MilkChangeCase{"WrittenAgainLater", WriteAgainLater},
                                           MilkChangeCase{"RewrittenInPlaceKeepingTheTime", RewriteInPlaceKeepingTheTime},
                                           MilkChangeCase{"CopiedOverKeepingTheTime", CopyOverKeepingTheTime}),
                         [](const ::testing::TestParamInfo<MilkChangeCase>& info) { return std::string(info.param.label); });

namespace {
class MilkLinkSyncTest : public PackageSyncFixture {};
}

// The milking software keeps its records elsewhere and links them into the program folder: the
// receipt deletes the records sent, the link stays, and the records written next go with the
// next sync.
TEST_F(MilkLinkSyncTest, TheReceiptDeletesTheLinkedFileAndTheLinkStays)
{
    RequireIsolatedNetwork();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const std::string records = elsewhere.filePath(QStringLiteral("records.dat")).toStdString();
    std::ofstream(records, std::ios::binary) << "101,12.5\n";
    ASSERT_EQ(symlink(records.c_str(), m_folder.PathOf("Milk.dat").c_str()), 0);
    Script("load.zip", "Load.bat", "true\n");
    StartListener(MilkSync("first.zip") + MilkSync("second.zip"));
    MakeDialog();

    EXPECT_EQ(RunSync(), "Sync Complete.");
    EXPECT_EQ(UploadedMilk("first.zip"), "101,12.5\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(records))) << "the records sent are deleted";
    EXPECT_TRUE(QFileInfo(QString::fromStdString(m_folder.PathOf("Milk.dat"))).isSymLink()) << "the link stays";

    std::ofstream(records, std::ios::binary) << "102,9.5\n";
    EXPECT_EQ(RunSync(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_EQ(UploadedMilk("second.zip"), "102,9.5\n") << "the next records, and only they";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(records)));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(m_folder.PathOf("Milk.dat"))).isSymLink());
    EXPECT_EQ(TemporaryFiles(), "");
}

// A link is no way to make the program upload or delete one of its own files.
TEST_F(MilkLinkSyncTest, ALinkToTheSettingsIsNoMilkFile)
{
    RequireIsolatedNetwork();
    m_folder.WriteFile("Vantry.Vkn", "the parlour's settings");
    ASSERT_EQ(symlink("Vantry.Vkn", m_folder.PathOf("Milk.dat").c_str()), 0);
    Script("load.zip", "Load.bat", "true\n");
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\nexpect PROCESSED_FILES|\n"
                                  "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n");
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("Vantry.Vkn"), "the parlour's settings");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(m_folder.PathOf("Milk.dat"))).isSymLink());
}
