/*
 * Checks how single values are looked up in Scanner_Settings.vkn in the program folder. A lookup
 * yields the value of the first line whose key matches, or the caller's default when the file, the
 * key or the value is missing.
 */
#include "app/ScannerSettings.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {
TEST(ScannerSettings, MissingFileGivesTheDefault)
{
    TempProgramFolder folder;
    EXPECT_EQ(GetScannerSetting("DatabasePassword"), "");
    EXPECT_EQ(GetScannerSetting("ListenAddress", "0.0.0.0"), "0.0.0.0");
}

TEST(ScannerSettings, LinesAreReadAsKeyEqualsValue)
{
    struct Case {
        const char* content;
        const char* value;   // of "DatabasePassword" with the default "default"
    };
    // Keys match in any letter case but must match whole, and blanks and tabs around key and value
    // are trimmed. The line splits at its first equals sign, so a=b=c survives as a value. An
    // empty value gives the default, and a later line with the same key does not replace it.
    const Case cases[] = {
        {"DatabasePassword=AB12CD34EF56\r\n", "AB12CD34EF56"},
        {"databasepassword=AB12\n", "AB12"},
        {"  DATABASEPASSWORD   =   AB12  \r", "AB12"},
        {"\tDatabasePassword\t=\tAB 12\t\n", "AB 12"},
        {"Other=1\r\nDatabasePassword=second line\r\n", "second line"},
        {"DatabasePassword=first\nDatabasePassword=later\n", "first"},
        {"DatabasePassword=no line end", "no line end"},
        {"DatabasePassword=a=b=c\n", "a=b=c"},
        {"DatabasePassword=\n", "default"},
        {"DatabasePassword=\nDatabasePassword=later\n", "default"},
        {"XDatabasePassword=wrong\n", "default"},
        {"Database Password=wrong\n", "default"},
        {"=DatabasePassword=wrong\n", "default"},
        {"DatabasePassword\n", "default"},
        {"", "default"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so no settings file is carried over from the one before.
        TempProgramFolder folder;
        folder.WriteFile("Scanner_Settings.vkn", c.content);
        EXPECT_EQ(GetScannerSetting("DatabasePassword", "default"), c.value) << c.content;
    }
}

TEST(ScannerSettings, EveryKeyIsLookedUpInTheSameFile)
{
    TempProgramFolder folder;
    folder.WriteFile("Scanner_Settings.vkn",
                     "DatabasePassword=AB12CD34EF56\r\nConnectFormat=Driver={SQLite3};Database=%s;\r\n"
                     "ListenAddress=127.0.0.1\r\n");
    // The equals signs and semicolons inside a connect format belong to the value.
    EXPECT_EQ(GetScannerSetting("ConnectFormat"), "Driver={SQLite3};Database=%s;");
    EXPECT_EQ(GetScannerSetting("ListenAddress"), "127.0.0.1");
    EXPECT_EQ(GetScannerSetting("Missing", "x"), "x");
}
}
