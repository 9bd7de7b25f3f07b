/*
 * Runs CScannerApp::GetOption over a table of command lines and checks its return value and the
 * two members it fills, m_nOptionValue and m_strOptionValue. A dash starts a token, and the first
 * token beginning with the key decides, so "-Pfoo -P:9000" finds no number. Results stay in the
 * app object, so each row gets a new one.
 */
#include "app/CScannerApp.h"

#include <gtest/gtest.h>

namespace {
struct OptionCase {
    const char* commandLine;
    const char* key;
    bool asString;
    bool found;
    int32_t number;
    const char* text;
};

// A number is read after the last colon of its token, so "-P:abc:77" gives 77, and is capped at
// 2147483647. Text keeps its colons but stops at the next dash, so "Dairy-Unit" gives "Dairy".
const OptionCase kCases[] = {
    {"-P:9000", "P", false, true, 9000, ""},
    {"-P 9000", "P", false, false, 0, ""},
    {"-P9000", "P", false, false, 0, ""},
    {"-P:abc", "P", false, false, 0, ""},
    {"-p:9000", "P", false, false, 0, ""},
    {"-P: ", "P", false, true, 0, ""},
    {"-P:", "P", false, false, 0, ""},
    {"-Pfoo -P:9000", "P", false, false, 0, ""},
    {"-L -P:8011 -K:x", "P", false, true, 8011, ""},
    {"-P:  42  ", "P", false, true, 42, ""},
    {"-P:+7", "P", false, true, 7, ""},
    {"-P:0x10", "P", false, false, 0, ""},
    {"-P:99999999999", "P", false, true, 2147483647, ""},
    {"-P:2147483648", "P", false, true, 2147483647, ""},
    {"-P:2147483647", "P", false, true, 2147483647, ""},
    {"-P:abc:77", "P", false, true, 77, ""},
    {"-S:0", "S", false, true, 0, ""},
    {"-S:2", "S", false, true, 2, ""},
    {"-D:301", "D", false, true, 301, ""},
    {"-N:Farm A   -K:C:\\locks\\scan.lck", "N", true, true, 0, "Farm A"},
    {"-N:Farm A   -K:C:\\locks\\scan.lck", "K", true, true, 0, "C:\\locks\\scan.lck"},
    {"-N:Dairy-Unit", "N", true, true, 0, "Dairy"},
    {"-N:", "N", true, true, 0, ""},
    {"-N", "N", true, true, 0, ""},
    {"-NX:foo", "N", true, false, 0, ""},
    {"-N :foo", "N", true, false, 0, ""},
    {"-K:/run/scan.lck", "K", true, true, 0, "/run/scan.lck"},
    {"", "P", false, false, 0, ""},
    {"------", "K", true, false, 0, ""},
    {"P:9000", "P", false, false, 0, ""},
};
}

TEST(GetOption, FollowsTheTokenRules)
{
    for (const OptionCase& c : kCases) {
        CScannerApp app;
        // Old values show that GetOption clears both members even when it finds nothing.
        app.m_nOptionValue = 99;
        app.m_strOptionValue = "stale";
        EXPECT_EQ(app.GetOption(c.commandLine, c.key, c.asString), c.found) << c.commandLine;
        EXPECT_EQ(app.m_nOptionValue, c.number) << c.commandLine;
        EXPECT_EQ(app.m_strOptionValue, c.text) << c.commandLine;
    }
}
