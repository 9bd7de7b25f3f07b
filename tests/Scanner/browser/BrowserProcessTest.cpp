#include "HostDialogTest.h"
#include "ScannerOnFixture.h"

#include <gtest/gtest.h>

// The built Scanner run as the Invoice Browser on the Jet fixture: a host shows an invoice and
// lets go, a second host is greeted and closes the program.
TEST(BrowserProcess, TwoHostsInTurnThroughTheRealProgram)
{
    ScannerOnFixture scanner;
    const std::string invoice = "Scanned Documents/Processed/1-OBrien Feeds/INV 7";
    scanner.m_folder.MakeFolder(invoice);
    WriteTestPage(scanner.m_folder.PathOf(invoice + "/2024-03-05 09-07-03-001.tif"));
    ASSERT_TRUE(scanner.Start(QStringLiteral("-B")));

    std::string output;
    EXPECT_EQ(scanner.RunHost({"--expect", "CONNECTED:", "SET_INVOICE:1,INV 7", "--sleep", "300", "DISCONNECT"}, output),
              0)
        << output;
    EXPECT_EQ(scanner.RunHost({"--expect", "CONNECTED:", "CLOSE_DOWN"}, output), 0) << output;
    EXPECT_TRUE(scanner.WaitForNormalExit());
    EXPECT_FALSE(scanner.m_folder.Exists("scan.lck"));
}
