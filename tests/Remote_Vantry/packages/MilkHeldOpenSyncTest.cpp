// The milking software may keep its record file open while it records: the receipt leaves such
// a file whole, says so, and its records go with the next sync. A delete that fails says so too.
#include "PackageSyncFixture.h"

#include "ThreadWithoutCapabilities.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {
constexpr int kWaitMs = 30000;
const std::string kTwoRecords = "101,12.5\n102,9.5\n";
const std::string kThirdRecord = "103,8.0\n";

// The milking software's recorder, a process of its own: it opens the file for appending, writes
// its first records and keeps the file open until told to write its last ones and end.
class MilkWriter {
public:
    MilkWriter(const std::string& path, const std::string& firstRecords)
    {
        m_process.start(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("exec 3>>\"$1\" && printf '%s' \"$2\" >&3 && echo open && read -r last && "
                                        "printf '%s\\n' \"$last\" >&3"),
                         QStringLiteral("sh"), QString::fromStdString(path), QString::fromStdString(firstRecords)});
    }
    ~MilkWriter()
    {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }

    // Whether it has the file open with its first records written.
    bool WaitUntilOpen()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(kWaitMs))
                return false;
        return m_process.readLine() == "open\n";
    }

    // Writes lastRecord (one line, without its line end), closes the file and ends; whether it did.
    bool Finish(const std::string& lastRecord)
    {
        m_process.write(QByteArray::fromStdString(lastRecord + "\n"));
        m_process.closeWriteChannel();
        return m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

class MilkHeldOpenSyncTest : public PackageSyncFixture {
protected:
    // Names the receipt left in the program folder beside the milk file.
    std::string LeftBeside() const
    {
        return QDir(QString::fromStdString(m_folder.Path()))
            .entryList({QStringLiteral("*Milk.dat*")}, QDir::Files | QDir::Hidden | QDir::System)
            .join(QLatin1Char(' '))
            .toStdString();
    }
};
}

// Kept while its writer holds it open across the receipt; once the writer has closed it, the next
// sync's receipt deletes it as any other.
TEST_F(MilkHeldOpenSyncTest, KeptWhileItsWriterHoldsItOpenAndDeletedOnceItClosed)
{
    RequireIsolatedNetwork();
    MilkWriter writer(m_folder.PathOf("Milk.dat"), kTwoRecords);
    ASSERT_TRUE(writer.WaitUntilOpen());
    Script("load.zip", "Load.bat", "true\n");
    StartListener(MilkSync("first.zip") + MilkSync("second.zip"));
    MakeDialog();

    EXPECT_EQ(RunSync(), "Sync Complete, but the milk file is open in another program and is kept (Milk.dat).");
    EXPECT_EQ(UploadedMilk("first.zip"), kTwoRecords);
    ASSERT_TRUE(writer.Finish("103,8.0"));
    EXPECT_EQ(m_folder.ReadFile("Milk.dat"), kTwoRecords + kThirdRecord) << "the record written after the receipt";

    EXPECT_EQ(RunSync(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_EQ(UploadedMilk("second.zip"), kTwoRecords + kThirdRecord) << "none lost";
    EXPECT_EQ(LeftBeside(), "") << "deleted once the writer closed it, no private name left";
    EXPECT_EQ(TemporaryFiles(), "");
}

// The milking software keeps its records in a folder of its own account, linked into the program
// folder, and the program's user may not write there.
TEST_F(MilkHeldOpenSyncTest, ADeleteThatFailsSaysWhyAndTheRecordsGoAgain)
{
    RequireIsolatedNetwork();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the records' folder to another user";
    constexpr uid_t kMilkingAccount = 54321;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const std::string folder = elsewhere.filePath(QStringLiteral("parlour")).toStdString();
    const std::string records = folder + "/records.dat";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::ofstream(records, std::ios::binary) << kTwoRecords;
    ASSERT_EQ(chown(records.c_str(), kMilkingAccount, kMilkingAccount), 0);
    ASSERT_EQ(chown(folder.c_str(), kMilkingAccount, kMilkingAccount), 0);
    ASSERT_EQ(symlink(records.c_str(), m_folder.PathOf("Milk.dat").c_str()), 0);
    Script("load.zip", "Load.bat", "true\n");
    StartListener(MilkSync("first.zip") + MilkSync("second.zip"));
    MakeDialog();
    const std::string notDeleted =
        "Sync Complete, but the milk file could not be deleted (Permission denied): its records will be sent "
        "again (Milk.dat).";

    {
        const ThreadWithoutCapabilities ordinaryUser;
        ASSERT_TRUE(ordinaryUser.Dropped());
        EXPECT_EQ(RunSync(), notDeleted);
    }
    EXPECT_EQ(UploadedMilk("first.zip"), kTwoRecords);
    std::ofstream(records, std::ios::binary | std::ios::app) << kThirdRecord;
    {
        const ThreadWithoutCapabilities ordinaryUser;
        ASSERT_TRUE(ordinaryUser.Dropped());
        EXPECT_EQ(RunSync(), notDeleted);
    }
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_EQ(UploadedMilk("second.zip"), kTwoRecords + kThirdRecord) << "sent again, with the one added";
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System).join(' ').toStdString(),
              "records.dat");
    EXPECT_EQ(TemporaryFiles(), "");
}
