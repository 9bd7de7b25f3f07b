/*
 * Opens one shared database connection on first use and hands out stored-procedure commands bound
 * to it. CreateInstance calls Connect while m_bConnected is false; Shutdown drops the connection
 * and the cached format, so the next command connects anew. Exceptions thrown while opening the
 * connection or setting up a command are logged and not passed on.
 */
#include "suppliers/CBase_ADO.h"

#include "app/CScannerApp.h"
#include "ConnectString.h"
#include "ExeDir.h"
#include "app/Log.h"
#include "app/ScannerSettings.h"

#include <cstdio>

namespace CBase_ADO {
ConnectionPtr m_pConn;
bool m_bConnected = false;
std::string m_strUserID = "Admin";
std::string m_strPassword;
// Empty until Connect builds it; a format already present is used as it is.
std::string m_strConnectFormat;
}

namespace {
std::string ConnectFormatFor(const std::string& databasePath)
{
    std::string format = GetScannerSetting("ConnectFormat", DefaultConnectFormat(databasePath));
    const std::string password = GetScannerSetting("DatabasePassword");
    if (password.empty())
        return format;
    // Keeps the password attribute from running into the last value: "A=B" becomes "A=B;" first.
    // An empty format gets no leading semicolon.
    if (!format.empty() && format.back() != ';')
        format += ';';
    return format + PasswordAttribute(password);
}
}

std::string HresultHex(HRESULT hr)
{
    char text[16];
    // The unsigned cast prints a negative result as its eight hex digits, such as 80004005.
    std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(hr));
    return text;
}

bool LogDatabaseError(const ComError& error)
{
    WriteLog("Database Error - " + error.Description());
    return false;
}

bool CBase_ADO::Connect()
{
    WriteLog("CBase_ADO::Connect");
    bool connected = false;
    try {
        WriteLog("m_pConn.CreateInstance( __uuidof(Connection) )");
        const HRESULT hr = Connection::CreateInstance(m_pConn);
        if (Failed(hr)) {
            WriteLog("Failed to Create Instance of Connection. hr = " + HresultHex(hr));
            // Sends a failed creation down the same logging path as an error from Open, with
            // connected still false.
            throw ComError(hr);
        }
        WriteLog("m_pConn->Open");
        const std::string path = GetExeDir() + "/" + GetScannerApp().m_strDbPath;
        // Built once and kept, so changed settings count after Shutdown has cleared it.
        if (m_strConnectFormat.empty())
            m_strConnectFormat = ConnectFormatFor(path);
        m_pConn->Open(FormatConnectString(m_strConnectFormat, path), m_strUserID, m_strPassword);
        connected = true;
    } catch (const ComError& error) {
        LogDatabaseError(error);
    } catch (...) {
        WriteLog("Unknown Exception during Connect");
    }
    return connected;
}

CommandPtr CBase_ADO::CreateInstance(const std::string& sql)
{
    CommandPtr command;
    // Accounts mode opens no connection: the caller gets an empty command and must test for it.
    if (GetScannerApp().m_bAccountsMode) {
        m_bConnected = true;
        return command;
    }
    if (!m_bConnected) {
        WriteLog("CBase_ADO::Init");
        // A failed attempt leaves the flag false, so the next command tries again.
        m_bConnected = Connect();
        if (!m_bConnected)
            return command;
    }
    try {
        WriteLog("CBase_ADO::CreateInstance");
        const HRESULT hr = Command::CreateInstance(command);
        if (Failed(hr)) {
            WriteLog("Failed to Create Instance of Command. hr = " + std::to_string(hr));
            throw ComError(hr);
        }
        command->PutRefActiveConnection(m_pConn);
        // The text in sql is therefore taken as the name of a stored procedure, not as a
        // statement.
        command->PutCommandType(adCmdStoredProc);
        command->PutCommandText(sql);
    } catch (const ComError& error) {
        LogDatabaseError(error);
        WriteLog("Caught com_error. hr = " + HresultHex(error.Error()) + " - Error: " + error.ErrorMessage());
    } catch (...) {
        WriteLog("Unknown Exception during Command Instance Creation");
    }
    return command;
}

void CBase_ADO::Shutdown()
{
    m_pConn.reset();
    m_bConnected = false;
    m_strConnectFormat.clear();
}
