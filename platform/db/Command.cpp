/*
 * Runs SQL text on an open connection and returns the rows as a recordset. A command from
 * CreateInstance needs its connection and text set before Execute, which raises an error if either
 * is missing. Execute allocates a statement, hands it to a Recordset, runs the text and moves to
 * the first row.
 */
#include "Command.h"

#include "Cp1252.h"
#include "DbFaults.h"
#include "OdbcDiagnostics.h"
#include "StderrSilencer.h"

#include <sql.h>
#include <sqlext.h>

#include <new>

HRESULT Command::CreateInstance(CommandPtr& command)
{
    command.reset();
    const HRESULT injected = InjectedCreationResult(DbOperation::CreateCommand);
    if (Failed(injected))
        return injected;
    try {
        // The constructor is private, so std::make_shared could not call it.
        command.reset(new Command);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void Command::PutRefActiveConnection(const ConnectionPtr& connection)
{
    RaiseInjectedFault(DbOperation::SetActiveConnection);
    // Sharing ownership keeps the connection alive for as long as the command refers to it.
    m_connection = connection;
}

RecordsetPtr Command::Execute(CommandTypeEnum options)
{
    if (options != adCmdText)
        throw ComError(adErrInvalidArgument,
                       "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
    if (!m_connection || !m_connection->IsOpen())
        throw ComError(adErrInvalidConnection,
                       "The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
    if (m_text.empty())
        throw ComError(DB_E_NOCOMMAND, "Command text was not set for the command object.");

    // If the allocation fails there is no statement yet, so the diagnostic is read from the
    // connection handle.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_connection->OdbcHandle(), &stmt)))
        throw ComError(E_FAIL, DiagnosticError(SQL_HANDLE_DBC, m_connection->OdbcHandle()).Description());
    // From here the recordset owns the statement, also when the statement fails.
    RecordsetPtr recordset(new Recordset(m_connection, stmt));

    const std::string sql = Cp1252ToUtf8(m_text);
    SQLRETURN rc;
    {
        StderrSilencer quiet;
        rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    }
    // ODBC 3 reports SQL_NO_DATA for an update or delete that touched no row, which is no failure.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw DiagnosticError(SQL_HANDLE_STMT, stmt);
    recordset->OpenOnFirstRow();
    return recordset;
}
