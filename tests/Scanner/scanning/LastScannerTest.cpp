#include "app/CScannerApp.h"
#include "scanning/CScannerDlg.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// LastScanner.VKN lives in the current directory: run each case inside the temporary folder.
class WriteLastScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(m_previous, sizeof m_previous), nullptr);
        ASSERT_EQ(chdir(m_folder.Path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(m_previous), 0); }

    TempProgramFolder m_folder;
    CScannerApp m_app;
    char m_previous[4096] = {};
};

TEST_F(WriteLastScannerTest, WritesTwoLinesWithCrLfAsHeld)
{
    m_app.SetManufacturer("Acme");
    m_app.SetProduct("X5");
    CScannerDlg::WriteLastScanner();
    EXPECT_EQ(m_folder.ReadFile("LastScanner.VKN"), "MANUFACTURER=Acme\r\nPRODUCT=X5\r\n");
    m_app.SetManufacturer(" Acme ");
    m_app.SetProduct("");
    CScannerDlg::WriteLastScanner();
    EXPECT_EQ(m_folder.ReadFile("LastScanner.VKN"), "MANUFACTURER= Acme \r\nPRODUCT=\r\n");
}

TEST_F(WriteLastScannerTest, BlankValuesLeaveTheFileAlone)
{
    m_folder.WriteFile("LastScanner.VKN", "MANUFACTURER=Old\r\n");
    m_app.SetManufacturer("  ");
    m_app.SetProduct("\t");
    CScannerDlg::WriteLastScanner();
    EXPECT_EQ(m_folder.ReadFile("LastScanner.VKN"), "MANUFACTURER=Old\r\n");
}

// The file is replaced whole, never rewritten in place: a second name for the old file still
// holds the old pair, and there was never a moment with the file empty or half written.
TEST_F(WriteLastScannerTest, ReplacesTheFileWholeRatherThanRewritingIt)
{
    m_folder.WriteFile("LastScanner.VKN", "MANUFACTURER=Old\r\nPRODUCT=One\r\n");
    ASSERT_EQ(link(m_folder.PathOf("LastScanner.VKN").c_str(), m_folder.PathOf("old-pair").c_str()), 0);
    m_app.SetManufacturer("Acme");
    m_app.SetProduct("X5");
    CScannerDlg::WriteLastScanner();
    EXPECT_EQ(m_folder.ReadFile("LastScanner.VKN"), "MANUFACTURER=Acme\r\nPRODUCT=X5\r\n");
    EXPECT_EQ(m_folder.ReadFile("old-pair"), "MANUFACTURER=Old\r\nPRODUCT=One\r\n");
}
}
