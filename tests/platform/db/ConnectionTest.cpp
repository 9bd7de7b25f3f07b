/*
 * Opens real Jet and SQLite files through the installed ODBC drivers and checks what a failed open
 * reports. A connection is created first and opened in a second step; creation reports through a
 * result code, while Open throws ComError. OpenError wraps the failing case, and the tests compare
 * the code and description it returns. The rules held here are that a failed open leaves the
 * connection closed, a missing file is not created, and a password does not show in a description.
 */
#include "Connection.h"
#include "DbFaults.h"
#include "DbTestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Returns the error that Open throws, after checking that the connection stayed closed. If the
// open succeeds, the test is marked as failed and an S_OK error is returned; ADD_FAILURE is used
// because FAIL cannot stand in a function that returns a value.
ComError OpenError(const std::string& connectionString, const std::string& password = {})
{
    ConnectionPtr connection;
    EXPECT_EQ(Connection::CreateInstance(connection), S_OK);
    try {
        connection->Open(connectionString, "Admin", password);
    } catch (const ComError& error) {
        EXPECT_FALSE(connection->IsOpen());
        return error;
    }
    ADD_FAILURE() << "opened " << connectionString;
    return ComError(S_OK);
}

TEST(Connection, OpensJetAndSqliteFiles)
{
    DbTestFiles files;
    const std::string mdb = files.CopyFixture("suppliers.mdb");
    const std::string db = files.MakeSqlite("farm.db", "CREATE TABLE Customers(NAID INTEGER);");
    for (const std::string& connectionString : {JetConnectString(mdb), SqliteConnectString(db)}) {
        ConnectionPtr connection;
        ASSERT_EQ(Connection::CreateInstance(connection), S_OK);
        ASSERT_TRUE(connection);
        EXPECT_FALSE(connection->IsOpen());
        connection->Open(connectionString, "Admin", "");
        EXPECT_TRUE(connection->IsOpen()) << connectionString;
    }
}

TEST(Connection, PasswordAndUserAttributesDoNotStopTheDrivers)
{
    DbTestFiles files;
    const std::string mdb = files.CopyFixture("suppliers.mdb");
    ConnectionPtr connection;
    ASSERT_EQ(Connection::CreateInstance(connection), S_OK);
    // A password comes both inside the string and as an argument, and neither may upset a driver
    // opening a file that has none.
    connection->Open(JetConnectString(mdb) + "PWD={AB12CD34EF56};", "Admin", "XY");
    EXPECT_TRUE(connection->IsOpen());
}

TEST(Connection, MissingJetFileIsReportedAsJetDoesAndQuietly)
{
    DbTestFiles files;
    const std::string missing = files.PathOf("missing.mdb");
    std::string stderrText;
    ComError error(S_OK);
    // The capture spans the whole open, so a message printed by the driver's own library would be
    // caught as well.
    stderrText = CapturedStderr([&] { error = OpenError(JetConnectString(missing)); });
    EXPECT_EQ(error.Error(), E_FAIL);
    EXPECT_TRUE(error.HasErrorInfo());
    EXPECT_EQ(error.Description(), "Could not find file '" + missing + "'.");
    EXPECT_EQ(stderrText, "");
}

TEST(Connection, FileThatIsNoJetDatabaseIsUnrecognized)
{
    DbTestFiles files;
    const std::string bogus = files.PathOf("bogus.mdb");
    QFile file(QString::fromStdString(bogus));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and is not empty, so the error can only be about its format.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const ComError error = OpenError(JetConnectString(bogus));
    EXPECT_EQ(error.Error(), E_FAIL);
    EXPECT_EQ(error.Description(), "Unrecognized database format '" + bogus + "'.");
}

TEST(Connection, MissingSqliteFileIsNotCreated)
{
    DbTestFiles files;
    const std::string missing = files.PathOf("missing.db");
    const ComError error = OpenError(SqliteConnectString(missing));
    EXPECT_EQ(error.Error(), E_FAIL);
    EXPECT_EQ(error.Description(), "[SQLite]connect failed");
    // SQLite by default creates a database that is missing, so the absence of the file is checked
    // as well as the error.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

TEST(Connection, UnknownDriverGivesTheDriverManagersText)
{
    const ComError error = OpenError("Driver={No Such Driver};DBQ=/nowhere.mdb;");
    EXPECT_EQ(error.Error(), E_FAIL);
    EXPECT_NE(error.Description().find("Can't open lib 'No Such Driver'"), std::string::npos) << error.Description();
}

TEST(Connection, PasswordNeverAppearsInADescription)
{
    // The driver manager repeats the driver name it cannot load; here the name holds the password.
    const ComError error = OpenError("Driver={NoSuch9Q7W3E5R1T};PWD=NoSuch9Q7W3E5R1T;");
    // This text shows that the driver manager's message came through; without it, the password's
    // absence on the next line would prove little.
    EXPECT_NE(error.Description().find("Can't open lib"), std::string::npos) << error.Description();
    EXPECT_EQ(error.Description().find("NoSuch9Q7W3E5R1T"), std::string::npos) << error.Description();
    // Here the password is given as an argument and not in the string, and must be kept out all
    // the same.
    const ComError viaOpen = OpenError("Driver={Secret8K2L4M6N};", "Secret8K2L4M6N");
    EXPECT_EQ(viaOpen.Description().find("Secret8K2L4M6N"), std::string::npos) << viaOpen.Description();
}

TEST(Connection, OpeningTwiceIsRefused)
{
    DbTestFiles files;
    const ConnectionPtr connection = OpenConnection(JetConnectString(files.CopyFixture("suppliers.mdb")));
    try {
        // This is the same valid file, so the refusal comes from the open state and not from the
        // path.
        connection->Open(JetConnectString(files.PathOf("suppliers.mdb")), "Admin", "");
        FAIL() << "opened twice";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), adErrObjectOpen);
        EXPECT_EQ(error.Description(), "Operation is not allowed when the object is open.");
    }
    EXPECT_TRUE(connection->IsOpen());
}

TEST(Connection, InjectedCreationFailureLeavesThePointerNull)
{
    ConnectionPtr connection;
    // The pointer is filled first, so the later null check shows that a failed creation clears it
    // and does not merely leave it untouched.
    ASSERT_EQ(Connection::CreateInstance(connection), S_OK);
    InjectDbFault(DbOperation::CreateConnection, ComError(REGDB_E_CLASSNOTREG));
    EXPECT_EQ(Connection::CreateInstance(connection), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(connection);
    EXPECT_EQ(Connection::CreateInstance(connection), S_OK) << "a fault hits once";
    // Leaves no fault behind for later tests if an expectation above did not hold.
    ClearDbFaults();
}
}
