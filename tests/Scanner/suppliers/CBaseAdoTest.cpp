/*
 * Checks how the database layer opens its one shared connection, hands out commands bound to it
 * and reports failures. Most tests prepare a database file and perhaps an injected fault, call
 * CBase_ADO::CreateInstance, then look at the static connection state and the exact log lines. The
 * log order matters, because it shows how far the connect got before it stopped. The fixture
 * resets the static state around each test, so the first call in a test starts unconnected.
 */
#include "suppliers/CBase_ADO.h"
#include "DatabaseTest.h"
#include "DbFaults.h"
#include "suppliers/SupplierList.h"

using ::testing::ElementsAreArray;

namespace {
using CBaseAdo = DatabaseTest;

// The lines of a connect that gets as far as the Open. A failure adds its own line after them,
// whereas success adds the CreateInstance line found in ConnectLines.
const std::vector<std::string> kOpenLines = {"CBase_ADO::Init", "CBase_ADO::Connect",
                                             "m_pConn.CreateInstance( __uuidof(Connection) )", "m_pConn->Open"};

// The second command is a new object on the same connection. The log grows by a single line, which
// shows that neither Init nor Connect ran again.
TEST_F(CBaseAdo, FirstCommandConnectsOnceAndIsBoundToTheConnection)
{
    UseFixture("suppliers.mdb");
    const CommandPtr command = CBase_ADO::CreateInstance(kSupplierQuery);
    ASSERT_TRUE(command);
    EXPECT_TRUE(CBase_ADO::m_bConnected);
    ASSERT_TRUE(CBase_ADO::m_pConn);
    EXPECT_TRUE(CBase_ADO::m_pConn->IsOpen());
    EXPECT_EQ(command->GetActiveConnection(), CBase_ADO::m_pConn);
    EXPECT_EQ(command->GetCommandType(), adCmdStoredProc);
    EXPECT_EQ(command->GetCommandText(), kSupplierQuery);
    EXPECT_THAT(LogMessages(), ElementsAreArray(ConnectLines()));

    const ConnectionPtr first = CBase_ADO::m_pConn;
    const CommandPtr second = CBase_ADO::CreateInstance("select NAID from Customers");
    ASSERT_TRUE(second);
    EXPECT_NE(second, command);
    EXPECT_EQ(second->GetActiveConnection(), first);
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(ConnectLines(), {"CBase_ADO::CreateInstance"})));
}

// The flag stays false after a failed Open although the connection object remains, so the next
// call runs the whole sequence again and logs the same five lines twice.
TEST_F(CBaseAdo, MissingFileFailsTheOpenAndTheNextCallTriesAgain)
{
    UseDbPath("Data/Farm.mdb");
    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_FALSE(CBase_ADO::m_bConnected);
    ASSERT_TRUE(CBase_ADO::m_pConn) << "a failed Open keeps the connection object";
    EXPECT_FALSE(CBase_ADO::m_pConn->IsOpen());
    const std::string missing = "Database Error - Could not find file '" + DataPath("Farm.mdb") + "'.";
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(kOpenLines, {missing})));

    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(Concat(kOpenLines, {missing}), Concat(kOpenLines, {missing}))));
}

TEST_F(CBaseAdo, PathIsTakenFromScannerVknUnchanged)
{
    // A trailing line end is part of the name, so the open fails.
    UseFixture("suppliers.mdb");
    UseDbPath("Data/Farm.mdb\r\n");
    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    // LogMessages cannot be used here: it splits at CR LF, and the path itself contains one, so
    // the rest would look like a line without a time stamp. The end of the raw file is compared
    // instead.
    const std::string log = m_folder.ReadFile("Scanner.Log");
    const std::string last = " - Database Error - Could not find file '" + DataPath("Farm.mdb\r\n") + "'.\r\n";
    // Keeps the subtraction in the next check from wrapping below zero when the log is too short.
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

// A semicolon separates the attributes of a connection string, so a path holding one would add a
// Driver setting of its own. It is refused with a message about the path, even though the fixture
// file itself exists.
TEST_F(CBaseAdo, PathThatWouldAddConnectionAttributesIsRefused)
{
    UseFixture("suppliers.mdb");
    UseDbPath("Data/Farm.mdb;Driver=/tmp/evil.so");
    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_THAT(LogMessages(),
                ElementsAreArray(Concat(kOpenLines, {"Database Error - '" + DataPath("Farm.mdb;Driver=/tmp/evil.so") +
                                                     "' is not a valid path."})));
}

TEST_F(CBaseAdo, ConnectionObjectThatCannotBeCreated)
{
    UseFixture("suppliers.mdb");
    // The fault strikes before the Open, so the log has no m_pConn->Open line and no connection
    // object is left. The error carries no description, hence the empty text after the last dash.
    InjectDbFault(DbOperation::CreateConnection, ComError(REGDB_E_CLASSNOTREG));
    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_FALSE(CBase_ADO::m_pConn);
    EXPECT_FALSE(CBase_ADO::m_bConnected);
    EXPECT_THAT(LogMessages(), ElementsAreArray({"CBase_ADO::Init", "CBase_ADO::Connect",
                                                 "m_pConn.CreateInstance( __uuidof(Connection) )",
                                                 "Failed to Create Instance of Connection. hr = 80040154",
                                                 "Database Error - "}));
}

// The exception does not reach the caller. It becomes one general log line, and the state stays
// unconnected as after any other failed Open.
TEST_F(CBaseAdo, ExceptionOtherThanComErrorDuringConnect)
{
    UseFixture("suppliers.mdb");
    InjectDbException(DbOperation::OpenConnection);
    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_FALSE(CBase_ADO::m_bConnected);
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(kOpenLines, {"Unknown Exception during Connect"})));
}

// Losing the command does not close the connection, so the flag and the open connection remain for
// the next call.
TEST_F(CBaseAdo, CommandObjectThatCannotBeCreated)
{
    UseFixture("suppliers.mdb");
    InjectDbFault(DbOperation::CreateCommand, ComError(E_OUTOFMEMORY));
    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_TRUE(CBase_ADO::m_bConnected);
    EXPECT_TRUE(CBase_ADO::m_pConn->IsOpen());
    // The same error appears in two forms: -2147024882 is the signed decimal value of hexadecimal
    // 8007000E.
    EXPECT_THAT(LogMessages(),
                ElementsAreArray(Concat(ConnectLines(),
                                        {"Failed to Create Instance of Command. hr = -2147024882", "Database Error - ",
                                         "Caught com_error. hr = 8007000E - Error: Not enough storage is available to "
                                         "complete this operation."})));
}

// The caller still gets a command here, so a non-null result does not prove that it is usable. The
// text is empty because the connection is set first and its failure skips the rest.
TEST_F(CBaseAdo, SettingUpTheCommandFailsAndLeavesItPartlySetUp)
{
    UseFixture("suppliers.mdb");
    InjectDbFault(DbOperation::SetActiveConnection, ComError(E_FAIL, "Operation is not allowed in this context."));
    const CommandPtr command = CBase_ADO::CreateInstance(kSupplierQuery);
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->GetActiveConnection());
    EXPECT_EQ(command->GetCommandText(), "");
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(ConnectLines(),
                                                       {"Database Error - Operation is not allowed in this context.",
                                                        "Caught com_error. hr = 80004005 - Error: " + SystemMessageFor(E_FAIL)})));
}

// Fails at the same step as the test above but with another exception type. The command is
// returned here too, and only the log line differs.
TEST_F(CBaseAdo, ExceptionOtherThanComErrorWhileCreatingTheCommand)
{
    UseFixture("suppliers.mdb");
    InjectDbException(DbOperation::SetActiveConnection);
    EXPECT_TRUE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_THAT(LogMessages(),
                ElementsAreArray(Concat(ConnectLines(), {"Unknown Exception during Command Instance Creation"})));
}

// The flag reads true while the connection pointer is null, so code must not take the flag as
// proof that there is a connection to use. No log file is made at all.
TEST_F(CBaseAdo, AccountsModeOpensAndLogsNothing)
{
    UseFixture("suppliers.mdb");
    m_app.m_bAccountsMode = true;
    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_TRUE(CBase_ADO::m_bConnected);
    EXPECT_FALSE(CBase_ADO::m_pConn);
    EXPECT_FALSE(m_folder.Exists("Scanner.Log"));
}

TEST_F(CBaseAdo, ConnectFormatAndPasswordComeFromTheSettings)
{
    // A SQLite file under a Jet name opens only through the format the settings give.
    UseSqlite("CREATE TABLE Customers(NAID INTEGER);", "Farm.mdb");
    // The format ends without a semicolon, so one is added before the password attribute is
    // appended. The password goes in braces, which keep special characters in an ODBC value
    // together.
    WriteSettings("ConnectFormat = Driver={SQLite3};Database=%s;NoCreat=1\r\nDatabasePassword=AB12CD34EF56\r\n");
    EXPECT_TRUE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_EQ(CBase_ADO::m_strConnectFormat, "Driver={SQLite3};Database=%s;NoCreat=1;PWD={AB12CD34EF56};");
    // The stored format holds the password, so it must not be written to the log as it stands.
    EXPECT_EQ(m_folder.ReadFile("Scanner.Log").find("AB12CD34EF56"), std::string::npos);
}

// With no settings file, the .db ending alone selects the SQLite driver. No password is set, so no
// PWD part is appended.
TEST_F(CBaseAdo, DefaultFormatFollowsTheFilesExtension)
{
    UseSqlite("CREATE TABLE Customers(NAID INTEGER);", "Farm.db");
    EXPECT_TRUE(CBase_ADO::CreateInstance(kSupplierQuery));
    EXPECT_EQ(CBase_ADO::m_strConnectFormat, "Driver={SQLite3};Database=%s;NoCreat=1;");
}

TEST_F(CBaseAdo, PasswordStaysOutOfTheLogWhenTheDriverRepeatsIt)
{
    UseFixture("suppliers.mdb");
    // The driver manager names the library it cannot load; here that name is the password.
    WriteSettings("ConnectFormat=Driver={ZX98CV76BN54};DBQ=%s;\nDatabasePassword=ZX98CV76BN54");
    EXPECT_FALSE(CBase_ADO::CreateInstance(kSupplierQuery));
    const std::vector<std::string> lines = LogMessages();
    ASSERT_EQ(lines.size(), 5u);
    // The fifth line is the driver's error, after the four of the open sequence. Only its start is
    // compared, because the rest of the text comes from the driver manager of the machine.
    EXPECT_EQ(lines[4].rfind("Database Error - [unixODBC][Driver Manager]Can't open lib '********'", 0), 0u)
        << lines[4];
    EXPECT_EQ(m_folder.ReadFile("Scanner.Log").find("ZX98CV76BN54"), std::string::npos);
}

// The false result lets a caller log and fail in one return statement. This test does without the
// fixture and its fixed clock, so it searches for the text after the time stamp.
TEST(LogDatabaseError, AlwaysFalseAndWritesTheDescription)
{
    TempProgramFolder folder;
    EXPECT_FALSE(LogDatabaseError(ComError(E_FAIL, "why")));
    EXPECT_FALSE(LogDatabaseError(ComError(E_POINTER)));
    const std::string log = folder.ReadFile("Scanner.Log");
    EXPECT_NE(log.find(" - Database Error - why\r\n"), std::string::npos);
    EXPECT_NE(log.find(" - Database Error - \r\n"), std::string::npos);
}
}
