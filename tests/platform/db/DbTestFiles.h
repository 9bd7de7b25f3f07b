#pragma once

#include "Connection.h"

#include <QTemporaryDir>

#include <functional>
#include <string>

// A temporary folder with copies of the Jet fixtures and SQLite files made on demand.
class DbTestFiles {
public:
    // A writable copy of a file of tests/fixtures; returns its path.
    std::string CopyFixture(const std::string& name) const;
    // An SQLite file made from the SQL text; returns its path.
    std::string MakeSqlite(const std::string& name, const std::string& sql) const;
    std::string PathOf(const std::string& name) const;

private:
    QTemporaryDir m_dir;
};

std::string JetConnectString(const std::string& path);
std::string SqliteConnectString(const std::string& path);

// An open connection, or a test failure.
ConnectionPtr OpenConnection(const std::string& connectionString);

// What the action wrote to the process's standard error.
std::string CapturedStderr(const std::function<void()>& action);
