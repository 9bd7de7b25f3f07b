/*
 * Checks the text handling behind a connection string: choosing a driver format by file extension,
 * putting the path into it, adding a password and finding the file again. No database is opened.
 */
#include "ComError.h"
#include "ConnectString.h"

#include <gtest/gtest.h>

namespace {
TEST(ConnectString, DefaultFormatFollowsTheExtension)
{
    const std::string jet = "Driver={MDBTools};DBQ=%s;";
    const std::string sqlite = "Driver={SQLite3};Database=%s;NoCreat=1;";
    // Only the last extension of the file name counts: "data.db/Farm" has none and "Farm.db.mdb"
    // is a Jet file.
    const std::pair<const char*, std::string> cases[] = {
        {"/p/Data/Farm.mdb", jet},       {"/p/Data/FARM.MDB", jet},        {"/p/Farm.accdb", jet},
        {"/p/Farm", jet},                {"/p/data.db/Farm", jet},         {"/p/Farm.db", sqlite},
        {"/p/Farm.DB3", sqlite},         {"/p/Farm.sqlite", sqlite},       {"/p/Farm.Sqlite3", sqlite},
        {"/p/Farm.db.mdb", jet},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(DefaultConnectFormat(path), format) << path;
}

TEST(ConnectString, PathTakesThePlaceOfTheFirstPlaceholder)
{
    EXPECT_EQ(FormatConnectString("Driver={MDBTools};DBQ=%s;", "/p/Farm.mdb"), "Driver={MDBTools};DBQ=/p/Farm.mdb;");
    // The path is inserted as it stands, so a "%s" inside it is not filled in again.
    EXPECT_EQ(FormatConnectString("A=%s;B=%s;", "/x%s"), "A=/x%s;B=%s;");
    EXPECT_EQ(FormatConnectString("Driver={MDBTools};", "/p/Farm.mdb"), "Driver={MDBTools};");
}

TEST(ConnectString, PathWithSemicolonIsRefused)
{
    try {
        // A semicolon ends an attribute, so the rest of this path would be read as a second Driver
        // setting.
        FormatConnectString("Driver={MDBTools};DBQ=%s;", "/p/x.mdb;Driver=/tmp/evil.so");
        FAIL() << "no error raised";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), E_FAIL);
        EXPECT_EQ(error.Description(), "'/p/x.mdb;Driver=/tmp/evil.so' is not a valid path.");
    }
}

TEST(ConnectString, PasswordIsBracedWithClosingBracesDoubled)
{
    EXPECT_EQ(PasswordAttribute("AB12CD34EF56"), "PWD={AB12CD34EF56};");
    // Inside braces a semicolon is plain text and only "}" needs doubling, so a}b;c becomes
    // {a}}b;c}.
    EXPECT_EQ(PasswordAttribute("a}b;c"), "PWD={a}}b;c};");
}

TEST(ConnectString, DatabaseFileIsFoundUnderEitherKey)
{
    EXPECT_EQ(DatabaseFileOf("Driver={MDBTools};DBQ=/p/Farm.mdb;"), "/p/Farm.mdb");
    EXPECT_EQ(DatabaseFileOf("Driver={SQLite3};database=/p/Farm.db;NoCreat=1;"), "/p/Farm.db");
    // Keys match in any letter case and with blanks around them.
    EXPECT_EQ(DatabaseFileOf("Driver={SQLite3}; Database =/p/x"), "/p/x");
    EXPECT_EQ(DatabaseFileOf("Driver={MDBTools};"), "");
}
}
