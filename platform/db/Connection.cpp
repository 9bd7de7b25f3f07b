/*
 * Opens databases through ODBC and turns a failed attempt into a ComError. CreateInstance obtains
 * the shared environment and a connection handle; Open adds the credentials, connects, and on
 * failure composes a description with the passwords masked. A Connection owns its handle and a
 * share of the environment, and must give them up in that order, because ODBC frees an environment
 * only when it has no connection handles left.
 */
#include "Connection.h"

#include "ConnectString.h"
#include "Cp1252.h"
#include "DbFaults.h"
#include "OdbcDiagnostics.h"
#include "StderrSilencer.h"

#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>

namespace {
void FreeEnvironment(void* env)
{
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// The process's one ODBC environment while any connection holds it.
std::shared_ptr<void> SharedEnvironment()
{
    // The weak pointer does not keep the environment alive. Once the last connection has gone,
    // lock() yields null and the next call makes a new one.
    static std::weak_ptr<void> current;
    if (std::shared_ptr<void> env = current.lock())
        return env;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return nullptr;
    // Ownership starts here, so the early return below frees the handle.
    std::shared_ptr<void> shared(env, FreeEnvironment);
    // ODBC requires the version to be set before a connection handle can be allocated.
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        return nullptr;
    current = shared;
    return shared;
}

bool FileExists(const std::string& cp1252Path)
{
    struct stat st {};
    return stat(ToFsName(cp1252Path).c_str(), &st) == 0;
}

// MDBTools fails without a diagnostic record; Jet's texts say what happened.
std::string DescriptionWithoutDriverText(const std::string& connectionString)
{
    const std::string file = DatabaseFileOf(connectionString);
    // Existence is the one thing tested, so a failure on an existing file gets the format text.
    if (!FileExists(file))
        return "Could not find file '" + file + "'.";
    return "Unrecognized database format '" + file + "'.";
}

std::string WithoutPassword(std::string text, const std::string& password)
{
    // An empty search text matches at every position, so the loop below would never end.
    if (password.empty())
        return text;
    for (size_t at = text.find(password); at != std::string::npos; at = text.find(password, at))
        text.replace(at, password.size(), "********");
    return text;
}

std::string PasswordOf(const std::string& connectionString)
{
    // The upper-case copy serves only to find the key in any case; the value is cut from the
    // original. This relies on both texts having the same length.
    const std::string upper = UpperCp1252(connectionString);
    const size_t at = upper.find("PWD=");
    if (at == std::string::npos)
        return {};
    // PWD={a;b}; gives a;b and PWD=ab; gives ab.
    size_t start = at + 4;
    const bool braced = start < connectionString.size() && connectionString[start] == '{';
    if (braced)
        ++start;
    const size_t end = connectionString.find(braced ? '}' : ';', start);
    return connectionString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
}

HRESULT Connection::CreateInstance(ConnectionPtr& connection)
{
    connection.reset();
    const HRESULT injected = InjectedCreationResult(DbOperation::CreateConnection);
    if (Failed(injected))
        return injected;
    std::shared_ptr<void> environment = SharedEnvironment();
    if (!environment)
        return REGDB_E_CLASSNOTREG;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment.get(), &dbc)))
        return REGDB_E_CLASSNOTREG;
    connection.reset(new Connection(std::move(environment), dbc));
    return S_OK;
}

Connection::Connection(std::shared_ptr<void> environment, void* dbc)
    : m_environment(std::move(environment)), m_dbc(dbc)
{
}

Connection::~Connection()
{
    // ODBC does not free a handle that is still connected. The environment member is released
    // after this body has run.
    if (m_open)
        SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
}

void Connection::Open(const std::string& connectionString, const std::string& userId, const std::string& password)
{
    if (m_open)
        throw ComError(adErrObjectOpen, "Operation is not allowed when the object is open.");
    // The injected fault strikes before the handle is used, so the connection stays closed and can
    // be opened later.
    RaiseInjectedFault(DbOperation::OpenConnection);

    std::string full = connectionString;
    // Without the separator an added attribute would run into the value before it.
    if (!full.empty() && full.back() != ';')
        full += ';';
    if (!userId.empty())
        full += "UID=" + userId + ";";
    if (!password.empty())
        full += PasswordAttribute(password);

    const std::string utf8 = Cp1252ToUtf8(full);
    SQLRETURN rc;
    {
        StderrSilencer quiet;
        // SQL_DRIVER_NOPROMPT makes incomplete information a failure instead of a dialog.
        rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(utf8.c_str())), SQL_NTS,
                              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    }
    if (SQL_SUCCEEDED(rc)) {
        m_open = true;
        return;
    }
    ComError error = DiagnosticError(SQL_HANDLE_DBC, m_dbc);
    std::string description = error.HasErrorInfo() ? error.Description() : DescriptionWithoutDriverText(full);
    // A password can come from the argument or from the connection string itself, so both are
    // masked.
    description = WithoutPassword(WithoutPassword(description, password), PasswordOf(connectionString));
    throw ComError(error.Error(), description);
}
