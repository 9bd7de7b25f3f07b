#pragma once

#include <string>

// ODBC connection strings for database files. Texts are cp1252; the layer converts them
// for the driver.

// The format for a file when no setting names one, chosen by its extension: SQLite files
// (.db, .db3, .sqlite, .sqlite3) through the SQLite 3 driver, which must not create a
// missing file; anything else is taken for the host's Jet file, read through MDBTools.
std::string DefaultConnectFormat(const std::string& databasePath);

// The format with the path in place of its first %s. The drivers know no quoting, so a path
// holding ';' would add attributes of its own (another driver library among them): such a
// path raises a ComError instead.
std::string FormatConnectString(const std::string& format, const std::string& path);

// The attribute that gives a database password, to complete a format.
std::string PasswordAttribute(const std::string& password);

// The database file a connection string names (DBQ= or Database=), or empty text.
std::string DatabaseFileOf(const std::string& connectionString);
