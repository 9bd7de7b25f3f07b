#include "PackageSyncFixture.h"

#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"

#include "CUnzipper.h"

#include <algorithm>
#include <vector>

namespace {
class MilkSyncTest : public PackageSyncFixture {};

const char* const kNoMoreData = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";
}

TEST_F(MilkSyncTest, SecondListedMilkFileIsZippedAndPulledInPiecesOf8000)
{
    RequireIsolatedNetwork();
    theApp.m_strMilkFiles = QStringLiteral("MILK1.DAT,MILK2.DAT");
    const std::string milk = RandomBytes(20000, 2);
    m_folder.WriteFile("MILK2.DAT", milk);
    Script("load.zip", "Load.bat", "true\n");
    // Random bytes do not shrink: the archive is over 16000 bytes, so three pieces carry it and
    // the fourth request must go unanswered.
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\n"
                                  "upload-expect\n"
                                  "pull 4 listener/upload.zip\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_FALSE(m_folder.Exists("MILK2.zip")) << "the archive goes once its bytes are read";
    EXPECT_EQ(m_dialog->m_nUploadSent, m_dialog->m_nUploadSize);
    const std::string announcement = "DATA_START|MILK2.zip|8000|" + std::to_string(m_dialog->m_nUploadSize) + "\n";
    EXPECT_NE(m_listener.Record().find(announcement), std::string::npos) << m_listener.Record();
    EXPECT_EQ(m_folder.ReadFile("listener/upload.zip").size(), static_cast<size_t>(m_dialog->m_nUploadSize));

    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(m_folder.PathOf("listener/upload.zip")));
    std::string first;
    ASSERT_TRUE(unzipper.FirstEntryName(first));
    EXPECT_EQ(first, "MILK2.DAT");
    ASSERT_TRUE(unzipper.UnzipTo(m_folder.PathOf("listener/unpacked")));
    EXPECT_EQ(m_folder.ReadFile("listener/unpacked/MILK2.DAT"), milk);
    EXPECT_FALSE(m_folder.Exists("MILK2.DAT")) << "the file uploaded is the file deleted";
}

namespace {
struct MilkDeletionCase {
    const char* label;
    const char* setting;
    std::vector<std::string> present;
    std::vector<std::string> left;  // what the end of the sync leaves of them
};

void PrintTo(const MilkDeletionCase& c, std::ostream* out)
{
    *out << c.label;
}

class MilkDeletionTest : public PackageSyncFixture, public ::testing::WithParamInterface<MilkDeletionCase> {};
}

TEST_P(MilkDeletionTest, TheEndOfASyncDeletesTheFileTheUploadTakes)
{
    const MilkDeletionCase& c = GetParam();
    theApp.m_strMilkFiles = QString::fromLatin1(c.setting);
    for (const std::string& name : c.present)
        m_folder.WriteFile(name, "milk");
    MakeDialog().EndSync(QStringLiteral("The sync was Cancelled by the user."));
    for (const std::string& name : c.present) {
        const bool stays = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
        EXPECT_EQ(m_folder.Exists(name), stays) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MilkDeletionTest,
    ::testing::Values(MilkDeletionCase{"OneName", "Milk.dat", {"Milk.dat"}, {}},
                      MilkDeletionCase{"SecondNameOnlyPresent", "MILK1.DAT,Milk2.dat", {"Milk2.dat"}, {}},
                      MilkDeletionCase{"BothPresent", "MILK1.DAT,MILK2.DAT", {"MILK1.DAT", "MILK2.DAT"}, {"MILK2.DAT"}},
                      MilkDeletionCase{"OtherLetterCase", "MILK1.DAT,MILK2.DAT", {"Milk2.dat"}, {}},
                      MilkDeletionCase{"NoneListedPresent", "MILK1.DAT,MILK2.DAT", {"Milk.dat"}, {"Milk.dat"}}),
    [](const ::testing::TestParamInfo<MilkDeletionCase>& info) { return std::string(info.param.label); });

namespace {
struct NoUploadCase {
    const char* label;
    const char* keepAlive;
    bool milkPresent;
};

void PrintTo(const NoUploadCase& c, std::ostream* out)
{
    *out << c.label;
}

class NoUploadTest : public PackageSyncFixture, public ::testing::WithParamInterface<NoUploadCase> {};
}

TEST_P(NoUploadTest, ListenerHearsProcessedFiles)
{
    RequireIsolatedNetwork();
    if (GetParam().milkPresent)
        m_folder.WriteFile("Milk.dat", "milk");
    Script("load.zip", "Load.bat", "true\n");
    const std::string text = Sync(Opening() + ServeAnswered("load.zip", "load.zip", "Batch File") + "send " +
                                  GetParam().keepAlive + "\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_FALSE(m_folder.Exists("Milk.dat"));
    EXPECT_FALSE(m_folder.Exists("Milk.zip"));
}

INSTANTIATE_TEST_SUITE_P(KeepAlives, NoUploadTest,
                         ::testing::Values(NoUploadCase{"NoMilkWanted", "KEEP_ALIVE_NO_MILK", true},
                                           NoUploadCase{"NoMilkFile", "KEEP_ALIVE_MILK", false},
                                           NoUploadCase{"NoMilkNoUpdateDelete", "KEEP_ALIVE_NO_MILK_NO_UPDATE_DELETE", true}),
                         [](const ::testing::TestParamInfo<NoUploadCase>& info) { return std::string(info.param.label); });

TEST_F(MilkSyncTest, KeepAliveWithNoFilesEndsAtOnce)
{
    RequireIsolatedNetwork();
    m_folder.WriteFile("Milk.dat", "milk");
    EXPECT_EQ(Sync(Opening() + "send KEEP_ALIVE_MILK\nexpect-close\n"), "Sync Complete.");
    EXPECT_FALSE(m_folder.Exists("Milk.dat"));
}

TEST_F(MilkSyncTest, CowUpdateFilesStayAfterANoUpdateDeleteKeepAliveAlsoInTheNextSync)
{
    RequireIsolatedNetwork();
    Package("cow.zip", {{"Cow.dat", "cows"}});
    Script("load.zip", "Load.bat", "true\n");
    const std::string oneSync = Opening() + ServeAnswered("cow.zip", "cow.zip", "CowUpdate") +
                                ServeAnswered("load.zip", "load.zip", "Batch File");
    StartListener(oneSync + "send KEEP_ALIVE_NO_MILK_NO_UPDATE_DELETE\nexpect PROCESSED_FILES|\n" + kNoMoreData +
                  oneSync + "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(RunSync(), "Sync Complete.");
    EXPECT_EQ(m_folder.ReadFile("Cow.dat"), "cows");
    EXPECT_FALSE(m_folder.Exists("Load.bat"));
    m_folder.WriteFile("Cow.dat", "read by the farm program");
    EXPECT_EQ(RunSync(), "Sync Complete.");
    EXPECT_EQ(ListenerVerdict(), "PASS");
    EXPECT_EQ(m_folder.ReadFile("Cow.dat"), "cows") << "kept again in the second sync of the run";
}

TEST_F(MilkSyncTest, CowUpdateFilesGoWithoutIt)
{
    RequireIsolatedNetwork();
    m_folder.WriteFile("Milk.dat", "milk");
    Package("cow.zip", {{"Cow.dat", "cows"}});
    Script("load.zip", "Load.bat", "true\n");
    const std::string text = Sync(Opening() + ServeAnswered("cow.zip", "cow.zip", "CowUpdate") +
                                  ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_FALSE(m_folder.Exists("Cow.dat"));
    EXPECT_FALSE(m_folder.Exists("Load.bat"));
    EXPECT_FALSE(m_folder.Exists("Milk.dat"));
}

TEST_F(MilkSyncTest, WholeSyncFromParametersToTheMilkUpload)
{
    RequireIsolatedNetwork();
    Package("herd.zip", {{"Herd.dat", RandomBytes(30000, 3)}});
    Package("feed.zip", {{"Feed.dat", "feed"}});
    Script("load.zip", "Load.bat", "cat Herd.dat Feed.dat | wc -c > loaded.txt\nprintf 'Cow,Litres\\n101,12.5\\n' > MILK.DAT\n");
    const std::string text = Sync(Opening() + "send PARLOUR_PARAMS|Herd7|ENT9|42|Milk.dat|0\n" +
                                  ServeAnswered("herd.zip", "herd.zip", "Data") +
                                  ServeAnswered("feed.zip", "feed.zip", "CowUpdate") +
                                  ServeAnswered("load.zip", "load.zip", "Batch File") +
                                  "send KEEP_ALIVE_MILK\nupload-expect\npull 2 listener/upload.zip\n" + kNoMoreData);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(ReceivedNames(), "0:Herd.dat/Data;1:Feed.dat/CowUpdate;2:Load.bat/Batch File;");
    EXPECT_EQ(m_folder.ReadFile("loaded.txt"), "30004\n") << "the loader ran after both packages were unpacked";
    EXPECT_NE(m_listener.Record().find("DATA_START|Milk.zip|8000|"), std::string::npos)
        << "announced under the listed name, found as MILK.DAT";
    CUnzipper unzipper;
    ASSERT_TRUE(unzipper.OpenZip(m_folder.PathOf("listener/upload.zip")));
    ASSERT_TRUE(unzipper.UnzipTo(m_folder.PathOf("listener/unpacked")));
    EXPECT_EQ(m_folder.ReadFile("listener/unpacked/MILK.DAT"), "Cow,Litres\n101,12.5\n");
    for (const char* gone : {"Herd.dat", "Feed.dat", "Load.bat", "herd.zip", "feed.zip", "load.zip", "MILK.zip", "MILK.DAT"})
        EXPECT_FALSE(m_folder.Exists(gone)) << gone;
}
