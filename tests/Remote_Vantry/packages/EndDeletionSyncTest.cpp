#include "PackageSyncFixture.h"

namespace {
const char* const kNoMoreData = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";

// A package whose first entry leaves no file of its own name at the end of the sync, beside a
// user file whose name differs from it only in letter case: the end of the sync deletes nothing
// of the user's.
struct UserFileCase {
    const char* label;
    std::vector<ZipEntryPlan> package;
    const char* dataType;
    std::string afterPackage;  // the scenario from the client's MORE_DATA| on
    const char* userFile;
    const char* stays;         // what the package or its loader left besides
};

void PrintTo(const UserFileCase& c, std::ostream* out)
{
    *out << c.label;
}

class EndDeletionSyncTest : public PackageSyncFixture, public ::testing::WithParamInterface<UserFileCase> {};
}

TEST_P(EndDeletionSyncTest, LeavesTheUserFileOfTheSameNameInOtherLetterCase)
{
    RequireIsolatedNetwork();
    const UserFileCase& c = GetParam();
    m_folder.WriteFile(c.userFile, "the parlour's own");
    Package("p.zip", c.package);
    const std::string text = Sync(Opening() + ServeAnswered("p.zip", "p.zip", c.dataType) + c.afterPackage);
    EXPECT_EQ(text, "Sync Complete.");
    EXPECT_EQ(ReceivedNames(), "0:" + c.package.front().name + "/" + c.dataType + ";");
    EXPECT_EQ(m_folder.ReadFile(c.userFile), "the parlour's own");
    EXPECT_TRUE(m_folder.Exists(c.stays));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, EndDeletionSyncTest,
    ::testing::Values(UserFileCase{"FolderFirstEntry",
                                   {{"Reports/", ""}, {"Reports/Summary.dat", "summary"}},
                                   "Data",
                                   kNoMoreData,
                                   "REPORTS",
                                   "Reports/Summary.dat"},
                      UserFileCase{"LoaderMovesItsEntryAway",
                                   {{"Load.bat", "mv Load.bat Moved.bat\n"}},
                                   "Batch File",
                                   std::string("send KEEP_ALIVE_NO_MILK\nexpect PROCESSED_FILES|\n") + kNoMoreData,
                                   "LOAD.BAT",
                                   "Moved.bat"}),
    [](const ::testing::TestParamInfo<UserFileCase>& info) { return std::string(info.param.label); });
