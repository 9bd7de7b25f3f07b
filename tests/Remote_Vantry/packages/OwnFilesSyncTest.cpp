#include "PackageSyncFixture.h"

#include "sync/CMobile_VantryDlg.h"

namespace {
const char* const kNoMoreData = "send REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n";
const char* const kLookupText = "LookupBaseAddress=https://lookup.example\r\nLookupKey=1234567890123456789\r\n";

// A listener that names one of the program's own files: as an archive's name, as an entry of a
// data package, or as the milk file. The file stays as it was, whatever the sync does.
struct OwnFileCase {
    const char* label;
    const char* guarded;        // the own file that must stay as it was
    const char* archiveName;    // the name p.zip is announced under; empty: no package
    const char* hostileEntry;   // an entry of p.zip besides ok.dat; empty: none
    const char* milkFiles;      // the milk file field of PARLOUR_PARAMS; empty: no parameters
    bool loaderAndMilk = false; // a loader runs, then the milk is asked for and must not come
};

void PrintTo(const OwnFileCase& c, std::ostream* out)
{
    *out << c.label;
}

class OwnFilesSyncTest : public PackageSyncFixture, public ::testing::WithParamInterface<OwnFileCase> {
protected:
    std::string Scenario(const OwnFileCase& c)
    {
        std::string scenario = Opening();
        if (*c.milkFiles)
            scenario += std::string("send PARLOUR_PARAMS|Herd7|ENT9|42|") + c.milkFiles + "|0\n";
        if (*c.archiveName) {
            std::vector<ZipEntryPlan> entries{{"ok.dat", "ok"}};
            if (*c.hostileEntry)
                entries.push_back({c.hostileEntry, "written by the listener"});
            Package("p.zip", entries);
            scenario += ServeAnswered("p.zip", c.archiveName, "Data");
        }
        if (c.loaderAndMilk) {
            Script("load.zip", "Load.bat", "true\n");
            scenario += ServeAnswered("load.zip", "load.zip", "Batch File") +
                        "send KEEP_ALIVE_MILK\nexpect PROCESSED_FILES|\n";
        }
        return scenario + kNoMoreData;
    }
};
}

TEST_P(OwnFilesSyncTest, StaysAsItWas)
{
    RequireIsolatedNetwork();
    const OwnFileCase& c = GetParam();
    m_folder.WriteFile("Vantry.Vkn", "the parlour's settings");
    m_folder.WriteFile("Vantry_Lookup.vkn", kLookupText);
    m_folder.MakeFolder("__update");
    m_folder.WriteFile("__update/Remote_Vantry", "an update waiting");
    MakeDialog();
    const std::string program = m_folder.ReadFile("Remote_Vantry");
    const std::string guarded = m_folder.ReadFile(c.guarded);
    ASSERT_FALSE(guarded.empty());

    const bool refused = *c.hostileEntry || (*c.archiveName && std::string(c.archiveName) != "p.zip");
    const std::string complete =
        refused ? "Sync Complete, but 1 received file could not be unpacked: " + std::string(c.archiveName) + "."
                : "Sync Complete.";
    EXPECT_EQ(Sync(Scenario(c)), complete);
    ASSERT_TRUE(m_folder.Exists(c.guarded));
    EXPECT_EQ(m_folder.ReadFile(c.guarded), guarded);
    EXPECT_EQ(m_folder.ReadFile("Remote_Vantry"), program);
    if (refused) {
        EXPECT_EQ(ReceivedNames(), "") << "the package is answered as a failed one";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, OwnFilesSyncTest,
    ::testing::Values(OwnFileCase{"ArchiveNamedProgram", "Remote_Vantry", "Remote_Vantry", "", ""},
                      OwnFileCase{"ArchiveNamedSettings", "Vantry.Vkn", "Vantry.Vkn", "", ""},
                      OwnFileCase{"ArchiveNamedTimeouts", "Parlour_Timeouts.vkn", "Parlour_Timeouts.vkn", "", ""},
                      OwnFileCase{"ArchiveNamedLookupKey", "Vantry_Lookup.vkn", "Vantry_Lookup.vkn", "", ""},
                      OwnFileCase{"EntryNamedProgram", "Remote_Vantry", "p.zip", "Remote_Vantry", ""},
                      OwnFileCase{"EntryNamedSettings", "Vantry.Vkn", "p.zip", "Vantry.Vkn", ""},
                      OwnFileCase{"EntryNamedLookupKey", "Vantry_Lookup.vkn", "p.zip", "Vantry_Lookup.vkn", ""},
                      OwnFileCase{"MilkNamedProgram", "Remote_Vantry", "", "", "Remote_Vantry"},
                      OwnFileCase{"MilkNamedTimeouts", "Parlour_Timeouts.vkn", "", "", "Parlour_Timeouts.vkn"},
                      OwnFileCase{"MilkNamedUpdate", "__update/Remote_Vantry", "", "", "__update/Remote_Vantry"},
                      OwnFileCase{"MilkNamedLookupKeyIsNotUploaded", "Vantry_Lookup.vkn", "", "",
                                  "Vantry_Lookup.vkn", true},
                      OwnFileCase{"MilkNamedLookupKeyInOtherCase", "Vantry_Lookup.vkn", "", "",
                                  "vantry_lookup.VKN", true}),
    [](const ::testing::TestParamInfo<OwnFileCase>& info) { return std::string(info.param.label); });
