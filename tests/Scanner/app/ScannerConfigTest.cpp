/*
 * Checks the two readers that fill a CScannerApp at start-up: ReadScannerConfig takes the database
 * path from Scanner.Vkn in the program folder, and ReadLastScanner takes the manufacturer and
 * product from LastScanner.VKN in the current directory. Each table row is read into a new app, so
 * an empty result means nothing was set.
 */
#include "app/CScannerApp.h"
#include "app/ScannerConfig.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// LastScanner.VKN lives in the current directory: run each case inside the temporary folder.
class InFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(m_previous, sizeof m_previous), nullptr);
        ASSERT_EQ(chdir(m_folder.Path().c_str()), 0);
    }
    // Runs before m_folder is destroyed, so the process is not left in a directory that has gone.
    void TearDown() override { ASSERT_EQ(chdir(m_previous), 0); }

    TempProgramFolder m_folder;
    char m_previous[4096] = {};
};

using LastScannerTest = InFolder;
}

TEST(ScannerVkn, TheWholeFileIsThePathUntrimmed)
{
    // Backslashes become slashes and a NUL ends the path, but spaces and line ends stay. The
    // length 13 counts the 8 characters of Farm.mdb, the NUL and the 4 of junk; without it the
    // string would stop at the NUL.
    struct Case {
        std::string content;
        std::string path;
    } cases[] = {
        {"Data\\Farm.mdb", "Data/Farm.mdb"},
        {"Data\\Farm.mdb\r\n", "Data/Farm.mdb\r\n"},
        {std::string("Farm.mdb\0junk", 13), "Farm.mdb"},
        {"", ""},
        {" Farm.mdb ", " Farm.mdb "},
    };
    for (const Case& c : cases) {
        TempProgramFolder folder;
        folder.WriteFile("Scanner.Vkn", c.content);
        CScannerApp app;
        EXPECT_TRUE(ReadScannerConfig(app));
        EXPECT_EQ(app.m_strDbPath, c.path);
    }
}

TEST(ScannerVkn, MissingOrUnreadableFails)
{
    TempProgramFolder folder;
    CScannerApp app;
    EXPECT_FALSE(ReadScannerConfig(app));
    folder.MakeFolder("Scanner.Vkn");
    EXPECT_FALSE(ReadScannerConfig(app));
    // Accounts mode succeeds although Scanner.Vkn is still a folder.
    app.m_bAccountsMode = true;
    EXPECT_TRUE(ReadScannerConfig(app));
}

TEST_F(LastScannerTest, ReadsKeysCaseInsensitivelyAndValuesTrimmed)
{
    // The key is not trimmed, so "PRODUCT = X5" sets nothing, and of two PRODUCT lines the later
    // one counts.
    struct Case {
        std::string content;
        std::string manufacturer;
        std::string product;
    } cases[] = {
        {"MANUFACTURER=Acme\r\nPRODUCT=X5\r\n", "Acme", "X5"},
        {"manufacturer=Acme\nPRODUCT = X5\n", "Acme", ""},
        {"PRODUCT=  X5  \r\n", "", "X5"},
        {"PRODUCT=X5", "", "X5"},
        {"junk\r\n\r\n=\r\nPRODUCT=A=B\r\nPRODUCT=Later\r\n", "", "Later"},
        {"Manufacturer=Epson\r\nproduct=Perfection V39\r\n", "Epson", "Perfection V39"},
    };
    for (const Case& c : cases) {
        m_folder.WriteFile("LastScanner.VKN", c.content);
        CScannerApp app;
        ReadLastScanner(app);
        EXPECT_EQ(app.GetManufacturer(), c.manufacturer) << c.content;
        EXPECT_EQ(app.GetProduct(), c.product) << c.content;
    }
}

TEST_F(LastScannerTest, AMissingFileChangesNothing)
{
    CScannerApp app;
    app.SetManufacturer("kept");
    ReadLastScanner(app);
    EXPECT_EQ(app.GetManufacturer(), "kept");
}

