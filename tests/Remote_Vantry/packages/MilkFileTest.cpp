/*
 * Runs FindMilkFile against a table of folder contents and comma-separated settings. Each case
 * fills a temporary program folder, passes in the setting alone, and compares both the name as
 * listed and the path found on disk, or expects no result.
 */
#include "packages/MilkFile.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* label;
    std::vector<std::string> present;
    const char* setting;
    const char* listed;  // nullptr: nothing found
    // Relative to the program folder; differs from listed where the disk has another case or the
    // setting a backslash. Not read when listed is null.
    const char* file;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.label;
}

class MilkFileTest : public ::testing::TestWithParam<Case> {
protected:
    TempProgramFolder m_folder;
};
}

TEST_P(MilkFileTest, FirstListedNamePresent)
{
    const Case& c = GetParam();
    // Made for every case: SubFolder writes into it, and FolderIsNoMilkFile lists it by name.
    m_folder.MakeFolder("sub");
    for (const std::string& name : c.present)
        m_folder.WriteFile(name, "milk");
    const std::optional<MilkFile> found = FindMilkFile(QString::fromUtf8(c.setting));
    if (!c.listed) {
        EXPECT_FALSE(found.has_value()) << found->path;
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->listedName, QString::fromUtf8(c.listed));
    EXPECT_EQ(found->path, m_folder.PathOf(c.file));
}

// Case is ignored only as a fallback: MILK.DAT finds a lone Milk.dat, an exact MILK.DAT beats
// milk.dat, but Milk.dat and milk.DAT together give nothing.
INSTANTIATE_TEST_SUITE_P(
    Settings, MilkFileTest,
    ::testing::Values(
        Case{"SecondOfTwo", {"MILK2.DAT"}, "MILK1.DAT,MILK2.DAT", "MILK2.DAT", "MILK2.DAT"},
        Case{"FirstWins", {"MILK1.DAT", "MILK2.DAT"}, "MILK1.DAT,MILK2.DAT", "MILK1.DAT", "MILK1.DAT"},
        Case{"NonePresent", {}, "MILK1.DAT,MILK2.DAT", nullptr, ""},
        Case{"EmptySetting", {"MILK.DAT"}, "", nullptr, ""},
        Case{"OtherCase", {"Milk.dat"}, "MILK.DAT", "MILK.DAT", "Milk.dat"},
        Case{"ExactBeforeCase", {"MILK.DAT", "milk.dat"}, "MILK.DAT", "MILK.DAT", "MILK.DAT"},
        Case{"TwoCaseMatches", {"Milk.dat", "milk.DAT"}, "MILK.DAT", nullptr, ""},
        Case{"SubFolder", {"sub/Milk.dat"}, "sub\\Milk.dat", "sub\\Milk.dat", "sub/Milk.dat"},
        Case{"LeavingNamesPassedOver", {"MILK.DAT"}, "../MILK.DAT,/etc/passwd,C:\\MILK.DAT,MILK.DAT", "MILK.DAT",
             "MILK.DAT"},
        Case{"FolderIsNoMilkFile", {}, "sub", nullptr, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });
