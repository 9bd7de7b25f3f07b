/*
 * Runs the whole application start-up against a database that cannot be used, and checks that it
 * fails with one message box and keeps no connection.
 */
#include "BoxRecorder.h"
#include "suppliers/CBase_ADO.h"
#include "DatabaseTest.h"

using ::testing::ElementsAre;

namespace {
// Start-up runs the load and, however it ends, gives the database handles up.
using StartupDatabase = DatabaseTest;

TEST_F(StartupDatabase, MissingDatabaseEndsStartUpWithItsMessage)
{
    // The path is written with a backslash, yet the log line below shows the normal path under
    // Data.
    m_folder.WriteFile("Scanner.Vkn", "Data\\Farm.mdb");
    BoxRecorder boxes;
    EXPECT_FALSE(m_app.InitInstance("-K:" + m_folder.PathOf("scanner.lck")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Failed to load Suppliers");
    EXPECT_EQ(boxes.Boxes()[0].icon, BoxIcon::Stop);
    EXPECT_EQ(LogMessages().back(), "Database Error - Could not find file '" + DataPath("Farm.mdb") + "'.");
    EXPECT_FALSE(CBase_ADO::m_pConn);
    // A start-up that fails must not leave its lock file behind.
    EXPECT_FALSE(m_folder.Exists("scanner.lck"));
}

TEST_F(StartupDatabase, FailedQueryAfterConnectingStillFreesTheConnection)
{
    // The file opens but has no Customers table, so the failure comes from the query, when a live
    // connection already exists and has to be released.
    UseSqlite("CREATE TABLE Other(NAID INTEGER);");
    m_folder.WriteFile("Scanner.Vkn", "Data\\Farm.db");
    BoxRecorder boxes;
    EXPECT_FALSE(m_app.InitInstance(""));
    EXPECT_THAT(boxes.Texts(), ElementsAre("Failed to load Suppliers"));
    EXPECT_EQ(LogMessages().back(), "Database Error - [SQLite]no such table: Customers (1)");
    EXPECT_FALSE(CBase_ADO::m_pConn);
    EXPECT_FALSE(CBase_ADO::m_bConnected);
}
}
