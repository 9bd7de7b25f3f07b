/*
 * Walks the rows of an executed ODBC statement and copies column values into bound holders.
 * OpenOnFirstRow opens the recordset and fetches the first row; BindToRecordset checks and stores
 * the entries and fills them at once, and MoveNext fetches and fills again. For each fill,
 * ReadRowIntoBinding gets the bound columns as text and Deliver parses that text into the holder's
 * type and sets a status. The stored entries hold raw pointers, so holders and statuses must
 * outlive their use here.
 */
#include "Recordset.h"

#include "Cp1252.h"
#include "OdbcDiagnostics.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <optional>

namespace {
// What the driver gave for a column, before parsing. A Value can still end in a conversion or
// overflow status.
enum class Delivery { Value, Null, CantConvert };

struct ColumnValue {
    Delivery delivery = Delivery::Null;
    std::string utf8;
};

// A driver that cannot convert a value says so with a data-exception (22xxx) or
// restricted-type (07006) state; anything else is a failure of the read itself.
bool IsConversionState(const std::string& sqlState)
{
    // Searching backwards from position 0 is a prefix test: 22018 matches, HY000 does not.
    return sqlState.rfind("22", 0) == 0 || sqlState == "07006";
}

// Every column is read as text with SQLGetData: MDBTools loses NULLs through bound columns
// and copies raw bytes when asked for a number from a text column, and the SQLite driver
// cuts a number too large for 32 bits without a word. Parsing the text ourselves sees both.
ColumnValue ReadColumn(SQLHSTMT stmt, int ordinal)
{
    ColumnValue column;
    char buffer[512];
    // Long text comes in pieces, each SQLGetData call continuing where the last one stopped.
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, static_cast<SQLUSMALLINT>(ordinal), SQL_C_CHAR, buffer, sizeof buffer,
                                        &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            const Diagnostic diagnostic = FirstDiagnostic(SQL_HANDLE_STMT, stmt);
            if (diagnostic.present && IsConversionState(diagnostic.sqlState)) {
                // A conversion failure concerns this column alone, so it becomes a status and the
                // other columns can still be read. Other errors are thrown.
                column.delivery = Delivery::CantConvert;
                return column;
            }
            throw DiagnosticError(SQL_HANDLE_STMT, stmt);
        }
        if (indicator == SQL_NULL_DATA) {
            column.delivery = Delivery::Null;
            return column;
        }
        // The indicator counts the bytes left before this call, without the NUL. For 1000 bytes it
        // is first 1000, so 511 are appended, then 489, which fits and ends the loop. SQL_NO_TOTAL
        // means that more remains but the driver cannot say how much.
        const bool truncated = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer);
        column.utf8.append(buffer, truncated ? sizeof buffer - 1 : static_cast<size_t>(indicator));
        column.delivery = Delivery::Value;
        if (!truncated)
            break;
    }
    return column;
}

// Whole numbers only: optional blanks, an optional sign, digits.
uint32_t ParseInteger(const std::string& text, int32_t& value)
{
    const std::string trimmed = TrimWhite(text);
    size_t i = (!trimmed.empty() && (trimmed[0] == '-' || trimmed[0] == '+')) ? 1 : 0;
    // Empty text or a lone sign is not a number.
    if (i == trimmed.size())
        return adFldCantConvertValue;
    const bool negative = trimmed[0] == '-';
    int64_t magnitude = 0;
    bool overflow = false;
    for (; i < trimmed.size(); ++i) {
        if (trimmed[i] < '0' || trimmed[i] > '9')
            return adFldCantConvertValue;
        magnitude = magnitude * 10 + (trimmed[i] - '0');
        // The limit is 2^31, not 2^31 - 1, because -2147483648 is valid. Capping the magnitude
        // keeps int64_t from overflowing on long input, while the loop goes on: a later non-digit
        // still makes the text unconvertible rather than too large.
        if (magnitude > int64_t(1) << 31) {
            overflow = true;
            magnitude = int64_t(1) << 31;
        }
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    // The sign decides at the limit: -2147483648 passes and 2147483648 is an overflow.
    if (overflow || signedValue > INT32_MAX || signedValue < INT32_MIN)
        return adFldDataOverflow;
    value = static_cast<int32_t>(signedValue);
    return adFldOK;
}

// A number (non-zero is true) or the words true and false in any case.
uint32_t ParseFlag(const std::string& text, VARIANT_BOOL& value)
{
    const std::string word = UpperCp1252(TrimWhite(text));
    if (word == "TRUE" || word == "FALSE") {
        value = word == "TRUE" ? VARIANT_TRUE : VARIANT_FALSE;
        return adFldOK;
    }
    size_t i = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
    if (i == word.size())
        return adFldCantConvertValue;
    bool nonZero = false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9')
            return adFldCantConvertValue;
        // Digits are tested, not summed, so no length can overflow: "-0" is false, "0010" is true.
        // The loop runs to the end because a later character may still be invalid.
        nonZero = nonZero || word[i] != '0';
    }
    value = nonZero ? VARIANT_TRUE : VARIANT_FALSE;
    return adFldOK;
}

// A holder's value or status; the holder is left alone unless the status is adFldOK.
struct StoreInto {
    // A reference, so the text must outlive this object; Deliver uses it within a single
    // expression.
    const std::string& utf8;
    uint32_t operator()(int32_t* holder) const
    {
        // Parsing goes into a local variable so that a failure leaves the holder untouched.
        int32_t value = 0;
        const uint32_t status = ParseInteger(utf8, value);
        if (status == adFldOK)
            *holder = value;
        return status;
    }
    // Empty text is delivered as an empty string here, while the number and flag holders report it
    // as unconvertible.
    uint32_t operator()(std::string* holder) const
    {
        *holder = Utf8ToCp1252(utf8);
        return adFldOK;
    }
    uint32_t operator()(VARIANT_BOOL* holder) const
    {
        VARIANT_BOOL value = VARIANT_FALSE;
        const uint32_t status = ParseFlag(utf8, value);
        if (status == adFldOK)
            *holder = value;
        return status;
    }
};

// NULL and driver conversion failures are settled before the visit, so the holder is not touched
// for them.
uint32_t Deliver(const BindingEntry& entry, const ColumnValue& column)
{
    switch (column.delivery) {
    case Delivery::Null:
        return adFldNull;
    case Delivery::CantConvert:
        return adFldCantConvertValue;
    case Delivery::Value:
        break;
    }
    return std::visit(StoreInto{column.utf8}, entry.value);
}

// Tells whether BindToRecordset may accept the column for a number or flag holder. Types not
// listed pass, and the parser then judges each value.
bool IsTextOrNumberType(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_GUID:
        return false;
    default:
        return true;
    }
}
}

// Takes over the statement handle. Holding the connection keeps it alive until the destructor has
// freed the statement.
Recordset::Recordset(ConnectionPtr connection, void* stmt) : m_connection(std::move(connection)), m_stmt(stmt)
{
}

Recordset::~Recordset()
{
    SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

void Recordset::OpenOnFirstRow()
{
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(m_stmt, &columns)))
        throw DiagnosticError(SQL_HANDLE_STMT, m_stmt);
    // A statement without a result, such as an INSERT, leaves the recordset closed, so calls that
    // need it open raise an error.
    if (columns == 0)
        return;
    m_fieldCount = columns;
    m_open = true;
    Fetch();
}

void Recordset::RequireOpen() const
{
    if (!m_open)
        throw ComError(adErrObjectClosed, "Operation is not allowed when the object is closed.");
}

long Recordset::GetFieldCount() const
{
    RequireOpen();
    return m_fieldCount;
}

bool Recordset::IsEOF() const
{
    RequireOpen();
    return m_eof;
}

void Recordset::Fetch()
{
    const SQLRETURN rc = SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA) {
        // Running out of rows is a state, not an error; an empty result gets here on the first
        // fetch.
        m_eof = true;
        return;
    }
    if (!SQL_SUCCEEDED(rc))
        throw DiagnosticError(SQL_HANDLE_STMT, m_stmt);
    m_eof = false;
}

void Recordset::MoveNext()
{
    RequireOpen();
    if (m_eof)
        throw ComError(adErrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. "
                                             "Requested operation requires a current record.");
    Fetch();
    // After the last row nothing is read, so holders and statuses keep that row's values.
    if (!m_eof)
        ReadRowIntoBinding();
}

void Recordset::Close()
{
    RequireOpen();
    SQLCloseCursor(m_stmt);
    m_open = false;
    m_eof = true;
    // Drops the pointers to the holders, which this recordset then no longer writes to. The
    // statement handle itself lives on until the destructor.
    m_entries.clear();
}

void Recordset::ReadRowIntoBinding()
{
    // A column is read once even when several entries name it: drivers hand a value out once.
    std::optional<int> lastOrdinal;
    ColumnValue column;
    for (const BindingEntry& entry : m_entries) {
        // This works because the entries are sorted, which puts equal ordinals side by side: 1, 1,
        // 3 causes two reads. The empty optional differs from any ordinal, so the first entry is
        // always read.
        if (lastOrdinal != entry.ordinal) {
            column = ReadColumn(m_stmt, entry.ordinal);
            lastOrdinal = entry.ordinal;
        }
        *entry.status = Deliver(entry, column);
    }
}

HRESULT Recordset::BindToRecordset(CADORecordBinding& binding)
{
    // Failures found here are returned as codes, whereas the other members throw.
    if (!m_open)
        return adErrObjectClosed;
    // One binding per recordset. A binding refused by the checks below does not count, as m_bound
    // is set after them.
    if (m_bound)
        return E_FAIL;
    std::vector<BindingEntry> entries = binding.GetADOBindingEntries();
    for (const BindingEntry& entry : entries) {
        if (entry.ordinal < 1 || entry.ordinal > m_fieldCount || entry.status == nullptr)
            return DB_E_ERRORSOCCURRED;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0, nullable = 0, nameLength = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(m_stmt, static_cast<SQLUSMALLINT>(entry.ordinal), nullptr, 0, &nameLength,
                                          &sqlType, &size, &digits, &nullable)))
            return DiagnosticError(SQL_HANDLE_STMT, m_stmt).Error();
        // A text holder takes any column type because every value is read as text anyway.
        if (!std::holds_alternative<std::string*>(entry.value) && !IsTextOrNumberType(sqlType))
            return DB_E_ERRORSOCCURRED;
    }
    // ODBC drivers may insist that SQLGetData goes through the columns in ascending order, and
    // ReadRowIntoBinding needs equal ordinals together. The stable sort keeps the given order
    // among those.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BindingEntry& a, const BindingEntry& b) { return a.ordinal < b.ordinal; });
    m_entries = std::move(entries);
    m_bound = true;
    // With no current row the binding still succeeds, and holders and statuses stay as they were.
    if (m_eof)
        return S_OK;
    try {
        ReadRowIntoBinding();
    } catch (const ComError& error) {
        // The entries are dropped so that a later MoveNext does not write to the holders of a
        // failed binding. Values that merely fail to convert do not end here; they show in their
        // field's status.
        m_entries.clear();
        return error.Error();
    }
    return S_OK;
}
