/*
 * Reads the first diagnostic record of an ODBC handle and makes a ComError from it.
 * DiagnosticError combines the steps: fetch the record, map its state to an HRESULT, convert and
 * trim the text. It must run before the next ODBC call on that handle, which would discard the
 * records.
 */
#include "OdbcDiagnostics.h"

#include "Cp1252.h"

#include <sqlext.h>

HRESULT HresultForSqlState(const std::string& sqlState)
{
    if (sqlState == "42S02")
        return DB_E_NOTABLE;
    if (sqlState == "42S22")
        return DB_E_BADCOLUMNID;
    if (sqlState == "42000")
        return DB_E_ERRORSINCOMMAND;
    // Other states, such as the general error HY000, end up here.
    return E_FAIL;
}

Diagnostic FirstDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle)
{
    Diagnostic diagnostic;
    SQLCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLSMALLINT length = 0;
    // The first call passes no buffer and just learns the message length. Reading a record does
    // not remove it, so the second call can fetch it.
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, 1, state, &nativeError, nullptr, 0, &length)))
        return diagnostic;
    std::string message(static_cast<size_t>(length) + 1, '\0');
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, 1, state, &nativeError,
                                     reinterpret_cast<SQLCHAR*>(message.data()),
                                     static_cast<SQLSMALLINT>(message.size()), &length)))
        return diagnostic;
    // Drops the room kept for the NUL. The minimum guards against a reported length larger than
    // the buffer.
    message.resize(std::min<size_t>(static_cast<size_t>(length), message.size() - 1));
    diagnostic.present = true;
    diagnostic.sqlState = reinterpret_cast<const char*>(state);
    diagnostic.message = std::move(message);
    return diagnostic;
}

ComError DiagnosticError(SQLSMALLINT handleType, SQLHANDLE handle)
{
    const Diagnostic diagnostic = FirstDiagnostic(handleType, handle);
    if (!diagnostic.present)
        return ComError(E_FAIL);
    return ComError(HresultForSqlState(diagnostic.sqlState), WithoutLineEnds(Utf8ToCp1252(diagnostic.message)));
}

std::string WithoutLineEnds(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}
