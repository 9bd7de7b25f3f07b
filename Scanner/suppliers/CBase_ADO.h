#pragma once

#include "Command.h"
#include "ComError.h"
#include "Connection.h"

#include <string>

// The one connection to the host's database, opened on first use and kept for the process:
// a module of free functions over module-level state, as the host's own code has it.
namespace CBase_ADO {
extern ConnectionPtr m_pConn;
extern bool m_bConnected;
extern std::string m_strUserID;
extern std::string m_strPassword;
// Connection string with one %s for the database file. Empty until the first connect fills
// it from Scanner_Settings.vkn (ConnectFormat, else a default by the file's extension),
// completed with the DatabasePassword setting.
extern std::string m_strConnectFormat;

// A command for the SQL text, bound to the connection (connecting first while not
// connected); null on failure and in accounts mode, which opens nothing.
CommandPtr CreateInstance(const std::string& sql);

// Opens the database that Scanner.Vkn names; true when m_pConn holds an open connection.
bool Connect();

// End of start-up: gives up the connection and with it the ODBC handles; the module is as
// before the first connect.
void Shutdown();
}

// Logs the error's description; always false, so a failed query is not run again.
bool LogDatabaseError(const ComError& error);

// "%08X" of an HRESULT, as the database log lines print it.
std::string HresultHex(HRESULT hr);
