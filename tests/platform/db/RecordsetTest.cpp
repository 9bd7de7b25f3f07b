/*
 * Checks how commands, recordsets and row bindings behave on top of the MDBTools and SQLite
 * drivers, with databases laid out in temporary folders. A typical test opens a connection, sends
 * SQL through Query and binds a struct whose entries pair a column number with a holder and a
 * status. Binding fills them from the first row, and MoveNext refills them from the next. A holder
 * is left alone when its value is null or does not convert, so some structs start from values that
 * no conversion yields. Raised errors go through ErrorOf, while BindToRecordset and CreateInstance
 * hand back a code.
 */
#include "Command.h"
#include "DbFaults.h"
#include "DbTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr const char* kSupplierQuery =
    "select NAID, NABusName, NAUserRef, NARecType, NASeq, NASimplexScanning, NAScanning from Customers";

// The supplier columns with one holder and status each.
struct SupplierRow : CADORecordBinding {
    int32_t id = 0;
    std::string name, userRef, recType, seq;
    VARIANT_BOOL simplex = VARIANT_FALSE;
    int32_t scanning = 0;
    uint32_t status[7] = {};

    std::vector<BindingEntry> GetADOBindingEntries() override
    {
        // Ordinals count from 1 and follow the select list of kSupplierQuery, so a reordered query
        // needs the same change here.
        return {{1, &id, &status[0]},      {2, &name, &status[1]},    {3, &userRef, &status[2]},
                {4, &recType, &status[3]}, {5, &seq, &status[4]},     {6, &simplex, &status[5]},
                {7, &scanning, &status[6]}};
    }
};

// Runs the SQL as text although the command's type says stored procedure: the option given to
// Execute wins, and callers test that precedence along the way. The creation check is an EXPECT
// because a function that returns a value cannot use ASSERT.
RecordsetPtr Query(const ConnectionPtr& connection, const std::string& sql)
{
    CommandPtr command;
    EXPECT_EQ(Command::CreateInstance(command), S_OK);
    command->PutRefActiveConnection(connection);
    command->PutCommandType(adCmdStoredProc);
    command->PutCommandText(sql);
    return command->Execute(adCmdText);
}

// Runs the action and hands back the ComError it raises; another kind of exception passes through.
// When nothing is raised, the test is marked failed but goes on, and the S_OK result makes the
// caller's check for an error code fail too.
ComError ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ComError& error) {
        return error;
    }
    ADD_FAILURE() << "no ComError raised";
    return ComError(S_OK);
}

TEST(Recordset, JetRowsArriveWithValuesAndStatuses)
{
    DbTestFiles files;
    const ConnectionPtr connection = OpenConnection(JetConnectString(files.CopyFixture("suppliers.mdb")));
    const RecordsetPtr rows = Query(connection, kSupplierQuery);
    EXPECT_EQ(rows->GetFieldCount(), 7);
    SupplierRow row;
    ASSERT_EQ(rows->BindToRecordset(row), S_OK);

    // The bound row is overwritten by MoveNext, so what is to be checked after the loop is copied
    // out here.
    struct Seen {
        int32_t id;
        std::string name;
        uint32_t nameStatus, recTypeStatus, scanningStatus;
        VARIANT_BOOL simplex;
        int32_t scanning;
    };
    std::vector<Seen> seen;
    for (; !rows->IsEOF(); rows->MoveNext())
        seen.push_back({row.id, row.name, row.status[1], row.status[3], row.status[6], row.simplex, row.scanning});
    ASSERT_EQ(seen.size(), 12u);

    EXPECT_EQ(seen[0].id, 1);
    EXPECT_EQ(seen[0].name, "O'Brien Feeds");
    EXPECT_EQ(seen[0].simplex, VARIANT_TRUE);
    EXPECT_EQ(seen[1].id, 2000000000);
    EXPECT_EQ(seen[1].simplex, VARIANT_FALSE);
    // NULL: the status says so and the holder keeps what it held.
    EXPECT_EQ(seen[2].scanningStatus, adFldNull);
    // The 301 comes from an earlier row, since nothing resets the holder between rows.
    EXPECT_EQ(seen[2].scanning, 301);
    EXPECT_EQ(seen[3].scanningStatus, adFldOK);
    // One byte for è: texts arrive in code page 1252, not in UTF-8.
    EXPECT_EQ(seen[4].name, "Cr\xE8me Agri");
    EXPECT_EQ(seen[6].id, -15);
    EXPECT_EQ(seen[6].name, "N\xE9goce Fournitures");
    // MDBTools hands an empty text out as NULL.
    EXPECT_EQ(seen[7].recTypeStatus, adFldNull);
    EXPECT_EQ(seen[8].recTypeStatus, adFldNull);
    EXPECT_EQ(seen[9].nameStatus, adFldNull);
    EXPECT_EQ(seen[9].name, "Null Type Co");
    EXPECT_EQ(seen[11].name, "Northern Counties Agricultural and Dairy Merchants");
    EXPECT_EQ(seen[11].scanningStatus, adFldOK);

    rows->Close();
    EXPECT_EQ(ErrorOf([&] { rows->IsEOF(); }).Error(), adErrObjectClosed);
}

TEST(Recordset, EmptyTableStandsAtEndAtOnce)
{
    DbTestFiles files;
    const ConnectionPtr connection = OpenConnection(JetConnectString(files.CopyFixture("suppliers-empty.mdb")));
    const RecordsetPtr rows = Query(connection, kSupplierQuery);
    EXPECT_EQ(rows->GetFieldCount(), 7);
    EXPECT_TRUE(rows->IsEOF());
    const ComError error = ErrorOf([&] { rows->MoveNext(); });
    EXPECT_EQ(error.Error(), adErrNoCurrentRecord);
}

TEST(Recordset, MissingJetTableFailsWithTheDriversTextAndQuietly)
{
    DbTestFiles files;
    const ConnectionPtr connection = OpenConnection(JetConnectString(files.CopyFixture("suppliers.mdb")));
    ComError error(S_OK);
    // ErrorOf sits inside the capture, so the exception is caught before CapturedStderr sees it;
    // otherwise it would be rethrown and the captured text lost.
    const std::string stderrText =
        CapturedStderr([&] { error = ErrorOf([&] { Query(connection, "select NAID from Nowhere"); }); });
    EXPECT_EQ(error.Error(), E_FAIL);
    EXPECT_EQ(error.Description(), "Couldn't parse SQL");
    EXPECT_EQ(stderrText, "");
}

TEST(Recordset, SqliteFailuresCarryTheDriversText)
{
    DbTestFiles files;
    const ConnectionPtr connection =
        OpenConnection(SqliteConnectString(files.MakeSqlite("farm.db", "CREATE TABLE Customers(NAID INTEGER);")));
    const std::pair<const char*, const char*> cases[] = {
        {"select NAID from Nowhere", "[SQLite]no such table: Nowhere (1)"},
        {"select Absent from Customers", "[SQLite]no such column: Absent (1)"},
        {"selec NAID", "[SQLite]near \"selec\": syntax error (1)"},
    };
    // The statements share one connection, so a failed one must leave it usable for the next.
    for (const auto& [sql, description] : cases) {
        const ComError error = ErrorOf([&] { Query(connection, sql); });
        EXPECT_EQ(error.Error(), E_FAIL) << sql;
        EXPECT_EQ(error.Description(), description);
    }
}

TEST(Recordset, CommandNeedsAnOpenConnectionTextAndTextType)
{
    DbTestFiles files;
    const ConnectionPtr open = OpenConnection(JetConnectString(files.CopyFixture("suppliers.mdb")));
    ConnectionPtr closed;
    ASSERT_EQ(Connection::CreateInstance(closed), S_OK);

    // One command goes through the states in turn: no connection, a closed one, then an open one
    // with the wrong option. Its text is set first so that the connection is the only thing
    // lacking in the first two checks.
    CommandPtr command;
    ASSERT_EQ(Command::CreateInstance(command), S_OK);
    command->PutCommandText(kSupplierQuery);
    EXPECT_EQ(ErrorOf([&] { command->Execute(adCmdText); }).Error(), adErrInvalidConnection);
    command->PutRefActiveConnection(closed);
    EXPECT_EQ(ErrorOf([&] { command->Execute(adCmdText); }).Error(), adErrInvalidConnection);

    command->PutRefActiveConnection(open);
    EXPECT_EQ(ErrorOf([&] { command->Execute(adCmdStoredProc); }).Error(), adErrInvalidArgument);
    command->PutCommandType(adCmdStoredProc);
    EXPECT_EQ(command->Execute(adCmdText)->GetFieldCount(), 7) << "the options decide";

    command->PutCommandText("");
    const ComError noText = ErrorOf([&] { command->Execute(adCmdText); });
    EXPECT_EQ(noText.Error(), DB_E_NOCOMMAND);
    EXPECT_EQ(noText.Description(), "Command text was not set for the command object.");
}

TEST(Recordset, StatementWithoutRowsGivesAClosedRecordset)
{
    DbTestFiles files;
    const ConnectionPtr connection =
        OpenConnection(SqliteConnectString(files.MakeSqlite("farm.db", "CREATE TABLE T(A INTEGER);")));
    // An INSERT still hands back a recordset object, but a closed one, on which reading the field
    // count raises.
    const RecordsetPtr rows = Query(connection, "INSERT INTO T VALUES (1)");
    const ComError error = ErrorOf([&] { rows->GetFieldCount(); });
    EXPECT_EQ(error.Error(), adErrObjectClosed);
    EXPECT_EQ(error.Description(), "Operation is not allowed when the object is closed.");
    SupplierRow row;
    EXPECT_EQ(rows->BindToRecordset(row), adErrObjectClosed);
}

// One column of text values read into a number and a flag holder.
struct ValueRow : CADORecordBinding {
    // Start values show whether a holder was written: 7777 is the value of no test case, and a
    // flag of 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0).
    int32_t number = 7777;
    VARIANT_BOOL flag = 1;
    std::string text;
    uint32_t numberStatus = 99, flagStatus = 99, textStatus = 99;
    std::vector<BindingEntry> GetADOBindingEntries() override
    {
        // Deliberately out of order and naming column 1 twice.
        return {{2, &text, &textStatus}, {1, &number, &numberStatus}, {1, &flag, &flagStatus}};
    }
};

TEST(Recordset, TextsConvertToNumbersAndFlagsOrSayWhyNot)
{
    struct Case {
        const char* value;   // SQL literal
        uint32_t numberStatus;
        int32_t number;
        uint32_t flagStatus;
        VARIANT_BOOL flag;
    };
    // A flag needs less than a number. For 2147483648, one above the largest int32_t, the number
    // overflows and its holder stays 7777, yet the flag is VARIANT_TRUE because the value is not
    // zero. The words True and false suit the flag alone, while 1.5 suits neither. Spaces around
    // -5 and a leading plus are accepted.
    const Case cases[] = {
        {"'12'", adFldOK, 12, adFldOK, VARIANT_TRUE},
        {"' -5 '", adFldOK, -5, adFldOK, VARIANT_TRUE},
        {"0", adFldOK, 0, adFldOK, VARIANT_FALSE},
        {"'+2147483647'", adFldOK, 2147483647, adFldOK, VARIANT_TRUE},
        {"-2147483648", adFldOK, INT32_MIN, adFldOK, VARIANT_TRUE},
        {"2147483648", adFldDataOverflow, 7777, adFldOK, VARIANT_TRUE},
        {"'99999999999999999999'", adFldDataOverflow, 7777, adFldOK, VARIANT_TRUE},
        {"'True'", adFldCantConvertValue, 7777, adFldOK, VARIANT_TRUE},
        {"'false'", adFldCantConvertValue, 7777, adFldOK, VARIANT_FALSE},
        {"'abc'", adFldCantConvertValue, 7777, adFldCantConvertValue, 1},
        {"''", adFldCantConvertValue, 7777, adFldCantConvertValue, 1},
        {"'-'", adFldCantConvertValue, 7777, adFldCantConvertValue, 1},
        {"'1.5'", adFldCantConvertValue, 7777, adFldCantConvertValue, 1},
        {"NULL", adFldNull, 7777, adFldNull, 1},
    };
    DbTestFiles files;
    std::string sql = "CREATE TABLE T(Id INTEGER, V TEXT, Label TEXT);";
    int id = 0;
    // Ids run from 1 in the order of the array, so ordering by Id pairs each row with its case.
    // The column has type TEXT, so SQLite stores the unquoted numbers as text too.
    for (const Case& c : cases)
        sql += "INSERT INTO T VALUES (" + std::to_string(++id) + ", " + c.value + ", 'label');";
    const ConnectionPtr connection = OpenConnection(SqliteConnectString(files.MakeSqlite("values.db", sql)));
    const RecordsetPtr rows = Query(connection, "select V, Label from T order by Id");
    ValueRow row;
    ASSERT_EQ(rows->BindToRecordset(row), S_OK);
    for (const Case& c : cases) {
        ASSERT_FALSE(rows->IsEOF());
        EXPECT_EQ(row.numberStatus, c.numberStatus) << c.value;
        EXPECT_EQ(row.number, c.number) << c.value;
        EXPECT_EQ(row.flagStatus, c.flagStatus) << c.value;
        EXPECT_EQ(row.flag, c.flag) << c.value;
        EXPECT_EQ(row.text, "label");
        EXPECT_EQ(row.textStatus, adFldOK);
        // Assigning a whole new object resets the holders but keeps the addresses that the
        // recordset was bound to.
        row = ValueRow();   // what a holder keeps shows from the next row on
        rows->MoveNext();
    }
    EXPECT_TRUE(rows->IsEOF());
    EXPECT_EQ(rows->BindToRecordset(row), E_FAIL) << "a recordset takes one binding";
}

TEST(Recordset, LongTextArrivesWholeInTheCodePage)
{
    std::string utf8, cp1252;
    // Builds the same 700 characters in both encodings. At 77, divisible by 7 and 11, both chains
    // pick è because they test 7 first. The UTF-8 text takes 992 bytes and the expected result
    // 700: € becomes the single byte 0x80, and 中, which code page 1252 lacks, becomes a question
    // mark.
    for (int i = 0; i < 700; ++i) {
        utf8 += i % 7 == 0 ? "\xC3\xA8" : (i % 11 == 0 ? "\xE2\x82\xAC" : (i % 13 == 0 ? "\xE4\xB8\xAD" : "a"));
        cp1252 += i % 7 == 0 ? '\xE8' : (i % 11 == 0 ? '\x80' : (i % 13 == 0 ? '?' : 'a'));
    }
    DbTestFiles files;
    const ConnectionPtr connection = OpenConnection(
        SqliteConnectString(files.MakeSqlite("long.db", "CREATE TABLE T(V TEXT, W TEXT); INSERT INTO T VALUES ('" +
                                                            utf8 + "', 'after');")));
    struct Row : CADORecordBinding {
        std::string v, w;
        uint32_t vs = 99, ws = 99;
        std::vector<BindingEntry> GetADOBindingEntries() override { return {{1, &v, &vs}, {2, &w, &ws}}; }
    } row;
    const RecordsetPtr rows = Query(connection, "select V, W from T");
    ASSERT_EQ(rows->BindToRecordset(row), S_OK);
    EXPECT_EQ(row.v, cp1252);
    EXPECT_EQ(row.w, "after");
}

TEST(Recordset, NumbersAndFlagsDoNotBindToBinaryOrMissingColumns)
{
    DbTestFiles files;
    const ConnectionPtr connection = OpenConnection(SqliteConnectString(files.MakeSqlite(
        "blob.db", "CREATE TABLE T(B BLOB, N INTEGER); INSERT INTO T VALUES (x'0102', 5);")));
    struct Row : CADORecordBinding {
        // Entries are filled in per case and point into this same object, so it must not be copied
        // or moved once they are set.
        std::vector<BindingEntry> entries;
        int32_t number = 0;
        VARIANT_BOOL flag = 0;
        std::string text;
        uint32_t status = 0;
        std::vector<BindingEntry> GetADOBindingEntries() override { return entries; }
    };
    // Numbers and flags are refused on the BLOB in column 1; a text is refused at 0 and 3, since
    // columns count from 1 and the query has two.
    const std::pair<int, int> refused[] = {{1, 0}, {1, 1}, {0, 2}, {3, 2}};   // ordinal, holder kind
    for (const auto& [ordinal, kind] : refused) {
        Row row;
        if (kind == 0)
            row.entries = {{ordinal, &row.number, &row.status}};
        else if (kind == 1)
            row.entries = {{ordinal, &row.flag, &row.status}};
        else
            row.entries = {{ordinal, &row.text, &row.status}};
        // Each attempt gets a new recordset, as one recordset takes only one binding.
        EXPECT_EQ(Query(connection, "select B, N from T")->BindToRecordset(row), DB_E_ERRORSOCCURRED)
            << ordinal << " " << kind;
    }
    Row row;
    row.entries = {{1, &row.text, &row.status}};
    EXPECT_EQ(Query(connection, "select B, N from T")->BindToRecordset(row), S_OK);
    EXPECT_EQ(row.status, adFldOK);
}

TEST(Recordset, FailureWhileSteppingRaisesFromMoveNext)
{
    DbTestFiles files;
    // The view fails on its third row alone: -9223372036854775807 - 1 is the smallest 64-bit
    // integer, and its absolute value does not fit, so SQLite reports an overflow. The CASE keeps
    // rows 1 and 2 clear of that expression.
    const std::string db = files.MakeSqlite("step.db",
                                            "CREATE TABLE T(N INTEGER); INSERT INTO T VALUES (1),(2),(3);"
                                            "CREATE VIEW V AS SELECT N, CASE WHEN N = 3 THEN "
                                            "abs(-9223372036854775807 - 1) ELSE N END AS M FROM T;");
    // StepAPI makes the driver step row by row instead of reading every row at once.
    const ConnectionPtr connection = OpenConnection(SqliteConnectString(db) + "StepAPI=1;");
    const RecordsetPtr rows = Query(connection, "select N, M from V");
    struct Row : CADORecordBinding {
        int32_t n = 0;
        uint32_t s = 0;
        std::vector<BindingEntry> GetADOBindingEntries() override { return {{1, &n, &s}}; }
    } row;
    ASSERT_EQ(rows->BindToRecordset(row), S_OK);
    EXPECT_EQ(row.n, 1);
    rows->MoveNext();
    EXPECT_EQ(row.n, 2);
    const ComError error = ErrorOf([&] { rows->MoveNext(); });
    EXPECT_EQ(error.Error(), E_FAIL);
    EXPECT_EQ(error.Description(), "[SQLite]integer overflow (1)");
}

TEST(Recordset, InjectedFaultsRaiseOrReturn)
{
    CommandPtr command;
    // A fault strikes one call of its operation and is then spent: the create after it succeeds.
    // Creation returns the code and leaves the pointer empty, whereas setting the connection
    // raises, as a ComError or, after InjectDbException, as a std::runtime_error.
    InjectDbFault(DbOperation::CreateCommand, ComError(E_OUTOFMEMORY));
    EXPECT_EQ(Command::CreateInstance(command), E_OUTOFMEMORY);
    EXPECT_FALSE(command);
    ASSERT_EQ(Command::CreateInstance(command), S_OK);
    InjectDbFault(DbOperation::SetActiveConnection, ComError(E_FAIL, "refused"));
    EXPECT_EQ(ErrorOf([&] { command->PutRefActiveConnection(nullptr); }).Description(), "refused");
    InjectDbException(DbOperation::SetActiveConnection);
    EXPECT_THROW(command->PutRefActiveConnection(nullptr), std::runtime_error);
    command->PutRefActiveConnection(nullptr);
    // Leaves no fault behind for tests that run later in the same process.
    ClearDbFaults();
}
}

namespace {
// A whole-number column bound to a number, a flag and a text.
struct MixedRow : CADORecordBinding {
    int32_t number = 7777;
    VARIANT_BOOL flag = 1;
    std::string text = "untouched";
    uint32_t numberStatus = 99, flagStatus = 99, textStatus = 99;
    // Has to be set before binding, which asks for the entries.
    bool withText = false;
    std::vector<BindingEntry> GetADOBindingEntries() override
    {
        std::vector<BindingEntry> entries = {{1, &number, &numberStatus}, {1, &flag, &flagStatus}};
        if (withText)
            entries.push_back({1, &text, &textStatus});
        return entries;
    }
};

// The SQLite driver's own 32-bit conversion cuts 3000000000 to -1294967296 without a word;
// read as text, the value is seen to be too large.
TEST(Recordset, WholeNumberColumnsGiveNumbersFlagsAndTexts)
{
    struct Case {
        const char* value;
        uint32_t numberStatus;
        int32_t number;
        VARIANT_BOOL flag;
    };
    const Case cases[] = {
        {"0", adFldOK, 0, VARIANT_FALSE},
        {"-15", adFldOK, -15, VARIANT_TRUE},
        {"2147483647", adFldOK, 2147483647, VARIANT_TRUE},
        {"3000000000", adFldDataOverflow, 7777, VARIANT_TRUE},
        {"NULL", adFldNull, 7777, 1},
    };
    DbTestFiles files;
    std::string sql = "CREATE TABLE T(Id INTEGER, N INTEGER);";
    int id = 0;
    for (const Case& c : cases)
        sql += "INSERT INTO T VALUES (" + std::to_string(++id) + ", " + c.value + ");";
    const ConnectionPtr connection = OpenConnection(SqliteConnectString(files.MakeSqlite("numbers.db", sql)));
    // Both passes expect the same numbers and flags: binding a text to the column as well must not
    // change how the other two are read.
    for (const bool withText : {false, true}) {
        const RecordsetPtr rows = Query(connection, "select N from T order by Id");
        MixedRow row;
        row.withText = withText;
        ASSERT_EQ(rows->BindToRecordset(row), S_OK);
        for (const Case& c : cases) {
            ASSERT_FALSE(rows->IsEOF());
            EXPECT_EQ(row.numberStatus, c.numberStatus) << c.value << " text " << withText;
            EXPECT_EQ(row.number, c.number) << c.value << " text " << withText;
            EXPECT_EQ(row.flag, c.flag) << c.value << " text " << withText;
            // The text is the column's own digits, so even 3000000000, too large for the number,
            // arrives in full.
            if (withText && c.numberStatus != adFldNull)
                EXPECT_EQ(row.text, c.value);
            else
                EXPECT_EQ(row.text, "untouched");
            // Holders go back to their start values before the step, because MoveNext fills them
            // and a null would otherwise show the last row's values.
            row.number = 7777;
            row.flag = 1;
            row.text = "untouched";
            rows->MoveNext();
        }
    }
}
}
