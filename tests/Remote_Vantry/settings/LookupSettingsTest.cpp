/*
 * Checks how ReadLookupSettings parses Vantry_Lookup.vkn in the program folder, and that a missing
 * file or key gives empty fields and no message box.
 */
#include "settings/LookupSettings.h"

#include "BoxRecorder.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

TEST(LookupSettings, ReadsTheBaseAddressAndKeyInTheTimeoutsSyntax)
{
    TempProgramFolder folder;
    BoxRecorder boxes;
    // Name case, the spaces around the name and =, and the CRLF ends must not reach the values;
    // the key stays text, so its 19 digits are kept in full.
    folder.WriteFile("Vantry_Lookup.vkn",
                     " lookupbaseaddress = https://lookup.example:8443/vantry\r\nLookupKey=1234567890123456789\r\n");
    const LookupSettings lookup = ReadLookupSettings();
    EXPECT_EQ(lookup.baseAddress, QStringLiteral("https://lookup.example:8443/vantry"));
    EXPECT_EQ(lookup.key, QStringLiteral("1234567890123456789"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(LookupSettings, AMissingFileOrKeyIsQuiet)
{
    TempProgramFolder folder;
    BoxRecorder boxes;
    EXPECT_TRUE(ReadLookupSettings().baseAddress.isEmpty());
    folder.WriteFile("Vantry_Lookup.vkn", "LookupBaseAddress=https://lookup.example\n");
    const LookupSettings lookup = ReadLookupSettings();
    EXPECT_EQ(lookup.baseAddress, QStringLiteral("https://lookup.example"));
    EXPECT_TRUE(lookup.key.isEmpty());
    EXPECT_TRUE(boxes.Boxes().empty());
}
