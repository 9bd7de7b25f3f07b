/*
 * Checks how the supplier query's rows become the application's supplier map. LoadSuppliers gets a
 * command from CBase_ADO, and ReadSupplierRecords executes it, checks the column count, binds the
 * fields and steps through the rows. The tests compare both the map and the log, since the last
 * lines show at which of these steps a load ended. Two tests call ReadSupplierRecords with a query
 * of their own, and accounts mode bypasses the database altogether.
 */
#include "BoxRecorder.h"
#include "suppliers/CBase_ADO.h"
#include "DatabaseTest.h"
#include "DbFaults.h"
#include "suppliers/SupplierList.h"

#include <tuple>

using ::testing::ElementsAreArray;

namespace {
using SupplierList = DatabaseTest;

// key, NAID, NABusName, NAUserRef, NARecType, NASeq, NASimplexScanning, NAScanning
using Row = std::tuple<std::string, int32_t, std::string, std::string, std::string, std::string, bool, int32_t>;

// Flattens the map in key order into tuples, which compare with == and which GoogleTest can print,
// so one check covers every field and the order.
std::vector<Row> Rows(const SupplierMap& map)
{
    std::vector<Row> rows;
    for (const auto& [key, s] : map)
        rows.emplace_back(key, s.NAID, s.NABusName, s.NAUserRef, s.NARecType, s.NASeq, s.NASimplexScanning,
                          s.NAScanning);
    return rows;
}

// The handler's line for E_FAIL; the message text itself is checked with ComError.
const std::string kFailLine = "Caught _com_error. hr = 80004005 - Error: " + SystemMessageFor(E_FAIL);

// Holds the seven columns the query reads, in its order. The text ends with a semicolon so that
// tests can append further statements.
const char* kCustomersTable = "CREATE TABLE Customers(NAID INTEGER, NABusName VARCHAR(50), NAUserRef VARCHAR(10), "
                              "NARecType VARCHAR(5), NASeq VARCHAR(10), NASimplexScanning BOOLEAN, "
                              "NAScanning INTEGER);";

// Seven of the twelve rows become suppliers, yet RowCount logs all twelve. The key is the sequence
// followed by the id padded to ten digits: A1 and id 1 give A10000000001, which sorts before
// A2000000000.
TEST_F(SupplierList, JetFixtureLoadsItsSuppliersInKeyOrder)
{
    UseFixture("suppliers.mdb");
    ASSERT_TRUE(m_app.LoadSuppliers());
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(ConnectLines(), {"Execute", "GetCount = 7", "RowCount = 12"})));
    // Rows 1, 2, 3, 4, 10, 11, 12 hold a capital S; the key order puts A1 + id 1 before A + id 2000000000.
    // Row 10's NULL name and row 11's NULL user ref and scanning are empty values, not the row before's.
    const std::vector<Row> expected = {
        {"A10000000001", 1, "O'Brien Feeds", "OBR01", "S", "A1", true, 300},
        {"A2000000000", 2000000000, "Smith & Sons", "SMI01", "CS", "A", false, 301},
        {"B70000000042", 42, "Green Valley Ltd.", "GRE01", "SX", "B7", true, 0},
        {"B80000000042", 42, "Green Valley Ltd.", "GRE02", "SX", "B8", false, 300},
        {"F10000000502", 502, "", "NONAME", "S", "F1", true, 300},
        {"G10000000503", 503, "Plain Supplier", "", "S", "G1", false, 0},
        {"Z9999999990000000504", 504, "Northern Counties Agricultural and Dairy Merchants", "LONGREF123", "CS",
         "Z999999999", true, 301},
    };
    EXPECT_EQ(Rows(m_app.m_suppliers), expected);
    // Two suppliers share id 42. The lookup returns the first in key order, and B7 comes before
    // B8.
    ASSERT_TRUE(FindSupplierById(m_app.m_suppliers, 42));
    EXPECT_EQ(FindSupplierById(m_app.m_suppliers, 42)->NAUserRef, "GRE01");
}

// With no rows the log stops after GetCount: there is no RowCount line, and the load still
// succeeds.
TEST_F(SupplierList, EmptyTableIsASuccessWithNoSuppliers)
{
    UseFixture("suppliers-empty.mdb");
    EXPECT_TRUE(m_app.LoadSuppliers());
    EXPECT_TRUE(m_app.m_suppliers.empty());
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(ConnectLines(), {"Execute", "GetCount = 7"})));
}

// No Execute line follows the failed open, so the reader gave up before it touched the command.
TEST_F(SupplierList, NotConnectedReadsNothingAndLogsNothingMore)
{
    UseDbPath("Data/Farm.mdb");
    EXPECT_FALSE(m_app.LoadSuppliers());
    EXPECT_TRUE(m_app.m_suppliers.empty());
    EXPECT_THAT(LogMessages(),
                ElementsAreArray(std::vector<std::string>{
                    "CBase_ADO::Init", "CBase_ADO::Connect", "m_pConn.CreateInstance( __uuidof(Connection) )",
                    "m_pConn->Open", "Database Error - Could not find file '" + DataPath("Farm.mdb") + "'."}));
}

// SetUp has shut the database module down and no command was created, so nothing is connected.
// Accounts mode alone must not turn that into a success, nor put its pseudo supplier in the map.
TEST_F(SupplierList, ConnectedCheckComesBeforeAccountsMode)
{
    m_app.m_bAccountsMode = true;
    SupplierMap map;
    EXPECT_FALSE(ReadSupplierRecords(nullptr, map));
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(m_folder.Exists("Scanner.Log"));
}

// An error in Execute leaves two lines, first the handler's line with the code and then the
// driver's own description.
TEST_F(SupplierList, MissingSqliteTableFailsExecute)
{
    UseSqlite("CREATE TABLE Other(NAID INTEGER);");
    EXPECT_FALSE(m_app.LoadSuppliers());
    EXPECT_TRUE(m_app.m_suppliers.empty());
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(ConnectLines(),
                                                       {"Execute", kFailLine,
                                                        "Database Error - [SQLite]no such table: Customers (1)"})));
}

TEST_F(SupplierList, MissingJetTableFailsExecute)
{
    UseFixture("suppliers.mdb");
    // Needs its own query, as the one LoadSuppliers uses names a table this file has. The
    // connection is good, so only Execute can fail.
    const CommandPtr command = CBase_ADO::CreateInstance(
        "select NAID, NABusName, NAUserRef, NARecType, NASeq, NASimplexScanning, NAScanning from Suppliers");
    SupplierMap map;
    EXPECT_FALSE(ReadSupplierRecords(command, map));
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(ConnectLines(),
                                                       {"Execute", kFailLine,
                                                        "Database Error - Couldn't parse SQL"})));
}

// The connect succeeds, so the connected check lets the null command through. Execute is logged
// before the pointer is used, and the null then surfaces as an ordinary COM error, 80004003, not
// as a crash.
TEST_F(SupplierList, NullCommandIsAnInvalidPointer)
{
    UseFixture("suppliers.mdb");
    InjectDbFault(DbOperation::CreateCommand, ComError(E_OUTOFMEMORY));
    EXPECT_FALSE(m_app.LoadSuppliers());
    EXPECT_THAT(LogMessages(),
                ElementsAreArray(Concat(ConnectLines(),
                                        {"Failed to Create Instance of Command. hr = -2147024882", "Database Error - ",
                                         "Caught com_error. hr = 8007000E - Error: Not enough storage is available to "
                                         "complete this operation.",
                                         "Execute", "Caught _com_error. hr = 80004003 - Error: Invalid pointer",
                                         "Database Error - "})));
}

// The count is checked after Execute but before any row is stored, so the map stays empty. The
// message quotes the query to show which one has the wrong columns.
TEST_F(SupplierList, EighthColumnIsRefusedNamingTheQuery)
{
    UseSqlite(std::string(kCustomersTable) + "ALTER TABLE Customers ADD COLUMN NAExtra INTEGER;"
                                             "INSERT INTO Customers VALUES (1, 'A', 'R', 'S', 'A', 0, 300, 9);");
    const std::string sql =
        "select NAID, NABusName, NAUserRef, NARecType, NASeq, NASimplexScanning, NAScanning, NAExtra from Customers";
    SupplierMap map;
    EXPECT_FALSE(ReadSupplierRecords(CBase_ADO::CreateInstance(sql), map));
    EXPECT_TRUE(map.empty());
    EXPECT_THAT(LogMessages(), ElementsAreArray(Concat(ConnectLines(), {"Execute", "GetCount = 8",
                                                                        "Wrong number of columns retrieved from '" +
                                                                            sql + "'"})));
}

TEST_F(SupplierList, BindingThatFailsShowsItsBoxThenLogs)
{
    // A binary id cannot become a number.
    UseSqlite("CREATE TABLE Customers(NAID BLOB, NABusName TEXT, NAUserRef TEXT, NARecType TEXT, NASeq TEXT, "
              "NASimplexScanning BOOLEAN, NAScanning INTEGER);"
              "INSERT INTO Customers VALUES (x'01', 'A', 'R', 'S', 'A', 0, 300);");
    BoxRecorder boxes;
    EXPECT_FALSE(m_app.LoadSuppliers());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The box prints the code in signed decimal and the log in hexadecimal: -2147217887 is
    // 80040E21. The 3105 in the log line is that code less 80040200, the way _com_error words a
    // code it has no text for.
    EXPECT_EQ(boxes.Boxes()[0].text, "Failed to bind to recordset. HR = -2147217887");
    EXPECT_EQ(boxes.Boxes()[0].icon, BoxIcon::Plain);
    EXPECT_EQ(boxes.Boxes()[0].buttons, BoxButtons::Ok);
    EXPECT_TRUE(m_app.m_suppliers.empty());
    EXPECT_THAT(LogMessages(),
                ElementsAreArray(Concat(ConnectLines(), {"Execute", "GetCount = 7",
                                                         "Caught _com_error. hr = 80040E21 - Error: IDispatch error #3105",
                                                         "Database Error - "})));
}

// Row 3 fails because SQLite cannot take abs of the smallest 64-bit integer. Rows 1 and 2 are
// already in the map and stay there, row 4 is not reached, and no RowCount line is written. A
// caller must therefore go by the result and not by whether the map is empty.
TEST_F(SupplierList, FailureWhileSteppingKeepsTheRowsReadSoFar)
{
    UseSqlite("CREATE TABLE T(NAID INTEGER);"
              "INSERT INTO T VALUES (1), (2), (3), (4);"
              "CREATE VIEW Customers AS SELECT NAID, 'Name ' || NAID AS NABusName, 'R' AS NAUserRef, "
              "CASE WHEN NAID = 3 THEN abs(-9223372036854775807 - 1) ELSE 'S' END AS NARecType, "
              "'A' AS NASeq, 0 AS NASimplexScanning, 300 AS NAScanning FROM T;");
    // Stepping row by row, as MDBTools does; the SQLite driver otherwise reads every row at once.
    WriteSettings("ConnectFormat=Driver={SQLite3};Database=%s;NoCreat=1;StepAPI=1;\n");
    EXPECT_FALSE(m_app.LoadSuppliers());
    EXPECT_THAT(LogMessages(),
                ElementsAreArray(Concat(ConnectLines(), {"Execute", "GetCount = 7",
                                                         kFailLine,
                                                         "Database Error - [SQLite]integer overflow (1)"})));
    ASSERT_EQ(m_app.m_suppliers.size(), 2u);
    EXPECT_EQ(m_app.m_suppliers.begin()->second.NABusName, "Name 1");
    EXPECT_EQ(m_app.m_suppliers.rbegin()->second.NABusName, "Name 2");
}

// Thirteen rows go in and nine suppliers come out: ids 9, 12 and 13 have no capital S in their
// type, and the second row with id 11 repeats a key.
TEST_F(SupplierList, ColumnsWithoutAValueGiveEmptyValuesAndKeysDecideOrderAndDuplicates)
{
    UseSqlite(std::string(kCustomersTable) +
              "INSERT INTO Customers VALUES (7, 'Named Ltd', 'NAM', 'S', 'K', 1, 301);"
              // NULL name, user ref, flag and scanning after a full row: empty values, not the row before's.
              "INSERT INTO Customers VALUES (8, NULL, NULL, 'S', 'K', NULL, NULL);"
              // A NULL type after an S row is no supplier.
              "INSERT INTO Customers VALUES (9, 'No Type', 'NOT', NULL, 'K', 0, 300);"
              // NULL id and sequence: id 0, empty sequence.
              "INSERT INTO Customers VALUES (NULL, 'No Id', 'NID', 'CS', NULL, 0, 300);"
              // A scanning value that is no number counts as none.
              "INSERT INTO Customers VALUES (10, 'Odd Scan', 'ODD', 'SX', 'K', 1, 'fast');"
              // The same key twice: the first row stays.
              "INSERT INTO Customers VALUES (11, 'First', 'F1', 'S', 'K', 0, 300);"
              "INSERT INTO Customers VALUES (11, 'Second', 'F2', 'S', 'K', 0, 300);"
              // Lower-case s and an empty type are no suppliers.
              "INSERT INTO Customers VALUES (12, 'Lower', 'LOW', 's', 'K', 0, 300);"
              "INSERT INTO Customers VALUES (13, 'Empty', 'EMP', '', 'K', 0, 300);"
              // Negative ids sort before the others, -1 before -2.
              "INSERT INTO Customers VALUES (-2, 'Minus Two', 'M2', 'S', 'K', 0, 300);"
              "INSERT INTO Customers VALUES (-1, 'Minus One', 'M1', 'S', 'K', 0, 300);"
              "INSERT INTO Customers VALUES (2000000000, 'Big', 'BIG', 'S', 'K', 0, 300);"
              "INSERT INTO Customers VALUES (14, 'Cr\xC3\xA8me', 'CRE', 'S', 'K', 0, 300);");
    ASSERT_TRUE(m_app.LoadSuppliers());
    // Counts the rows read, including the four that did not become suppliers.
    EXPECT_EQ(LogMessages().back(), "RowCount = 13");
    // The minus sign takes one of the ten places, so -1 gives K-000000001. It sorts before the
    // digits, which puts negative ids first within a sequence. The row without a sequence has a
    // key of digits alone and comes before those starting with K. The two UTF-8 bytes of the
    // accented letter arrive as the single byte E8.
    const std::vector<Row> expected = {
        {"0000000000", 0, "No Id", "NID", "CS", "", false, 300},
        {"K-000000001", -1, "Minus One", "M1", "S", "K", false, 300},
        {"K-000000002", -2, "Minus Two", "M2", "S", "K", false, 300},
        {"K0000000007", 7, "Named Ltd", "NAM", "S", "K", true, 301},
        {"K0000000008", 8, "", "", "S", "K", false, 0},
        {"K0000000010", 10, "Odd Scan", "ODD", "SX", "K", true, 0},
        {"K0000000011", 11, "First", "F1", "S", "K", false, 300},
        {"K0000000014", 14, "Cr\xE8me", "CRE", "S", "K", false, 300},
        {"K2000000000", 2000000000, "Big", "BIG", "S", "K", false, 300},
    };
    EXPECT_EQ(Rows(m_app.m_suppliers), expected);
}

// The database file is there but is not opened, and no log is written. The pseudo supplier takes
// its simplex flag and scanning value from the application's own settings, set here to true and
// 301.
TEST_F(SupplierList, AccountsModeHoldsOnlyThePseudoSupplier)
{
    UseFixture("suppliers.mdb");
    m_app.m_bAccountsMode = true;
    m_app.m_bSimplex = true;
    m_app.m_nScanning = 301;
    // An entry from before, which the load has to remove and not add to.
    m_app.m_suppliers = {{"x", Supplier{}}};
    ASSERT_TRUE(m_app.LoadSuppliers());
    // Follows the same key rule as rows from the database: sequence AAA, then -1 padded to ten
    // places.
    const std::vector<Row> expected = {{"AAA-000000001", -1, "Zelvo Accounts", "ZAC", "S", "AAA", true, 301}};
    EXPECT_EQ(Rows(m_app.m_suppliers), expected);
    EXPECT_FALSE(CBase_ADO::m_pConn);
    EXPECT_FALSE(m_folder.Exists("Scanner.Log"));
}
}
