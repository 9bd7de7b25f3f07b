/*
 * Starts the real Scanner program with prepared pages, lets the host-peer program play a scripted
 * exchange with it, and checks the exit of both and where the pages ended up.
 */
#include "HostDialogTest.h"
#include "ScannerOnFixture.h"

#include <gtest/gtest.h>

// The built Scanner run as the Invoice Linker on the Jet fixture, driven by the host-peer program.
TEST(LinkerProcess, TheHostPeerLinksAPageThroughTheRealProgram)
{
    ScannerOnFixture scanner;
    const std::string pages = "Scanned Documents/Unprocessed/1-OBrien Feeds";
    scanner.m_folder.MakeFolder(pages);
    WriteTestPage(scanner.m_folder.PathOf(pages + "/2024-03-05 09-07-03-001.tif"));
    WriteTestPage(scanner.m_folder.PathOf(pages + "/2024-03-05 09-07-03-002.tif"));
    ASSERT_TRUE(scanner.Start(QStringLiteral("-L")));

    std::string output;
    // The script sends no LINK_NEXT, so the commit takes only page 001 and page 002 must stay. The
    // due date is that of the page name as day, month, year: 2024-03-05 gives 05032024.
    EXPECT_EQ(scanner.RunHost({"--expect", "CONNECTED:", "SET_SUPPLIER:1", "--expect",
                               "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1", "--expect", "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1",
                               "PRE_COMMIT_LINKS", "--expect", "DUE_DATE:05032024", "SET_INVOICE_ID:INV 7",
                               "COMMIT_LINKS", "--expect", "LINK_COMPLETE", "CLOSE_DOWN"},
                              output),
              0)
        << output;
    // CLOSE_DOWN, the last command of the script, is what ends the program.
    EXPECT_TRUE(scanner.WaitForNormalExit());

    EXPECT_TRUE(scanner.m_folder.Exists("Scanned Documents/Processed/1-OBrien Feeds/INV 7/2024-03-05 09-07-03-001.tif"));
    EXPECT_TRUE(scanner.m_folder.Exists(pages + "/2024-03-05 09-07-03-002.tif"));
}
