#pragma once

#include "ComError.h"

#include <memory>
#include <string>

class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;

// A connection to one database through an ODBC driver, in the manner of ADO's Connection.
// The ODBC environment is shared by all connections and freed with the last of them.
class Connection {
public:
    // A new, closed connection into `connection` (its previous one is released first);
    // REGDB_E_CLASSNOTREG when the ODBC handles cannot be had, leaving it null.
    static HRESULT CreateInstance(ConnectionPtr& connection);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the database the connection string names; a non-empty user id and password are
    // added as UID and PWD, as ADO's ODBC provider does. Raises ComError on failure: the
    // driver's description, or a Jet-like one where the driver gives none. The password is
    // never part of a description.
    void Open(const std::string& connectionString, const std::string& userId, const std::string& password);
    bool IsOpen() const { return m_open; }

    // The ODBC connection handle, for the command that runs on it.
    void* OdbcHandle() const { return m_dbc; }

private:
    Connection(std::shared_ptr<void> environment, void* dbc);

    std::shared_ptr<void> m_environment;
    void* m_dbc;
    bool m_open = false;
};
