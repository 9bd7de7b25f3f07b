/*
 * Checks by table which package paths IsGuardedFromPackages holds back.
 */
#include "settings/OwnFiles.h"

#include <gtest/gtest.h>

TEST(OwnFilesTest, PackagesMayNotWriteTheGuardedFilesNorAFolderInTheirPlace)
{
    // The whole first path component decides, with case: Vantry.Vkn/x.dat is guarded since it
    // would put a folder there, Vantry.Vkn2/x.dat and data/Vantry.Vkn are not.
    const struct {
        const char* relative;
        bool guarded;
    } cases[] = {
        {"Vantry.Vkn", true},
        {"Vantry.Vkn/x.dat", true},
        {"Vantry_Lookup.vkn/a/key.txt", true},
        {VANTRY_EXE_NAME, true},
        {VANTRY_EXE_NAME "/x", true},
        {"Parlour_Timeouts.vkn", false},
        {"Vantry.Vkn.txt", false},
        {"Vantry.Vkn2/x.dat", false},
        {"data/Vantry.Vkn", false},
        {"vantry.vkn", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsGuardedFromPackages(c.relative), c.guarded) << c.relative;
}
