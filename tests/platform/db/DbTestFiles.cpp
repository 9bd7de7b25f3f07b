/*
 * Gives database tests their files and connections: fixtures copied or SQLite files built inside
 * one temporary folder, and strings that name the driver for each. A path from CopyFixture or
 * MakeSqlite goes through a connect-string function into OpenConnection. The folder goes when its
 * DbTestFiles does, so that object has to outlive the connections to its files.
 */
#include "DbTestFiles.h"

#include "SqliteFile.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

std::string DbTestFiles::PathOf(const std::string& name) const
{
    return m_dir.path().toStdString() + "/" + name;
}

std::string DbTestFiles::CopyFixture(const std::string& name) const
{
    const std::string target = PathOf(name);
    const QString source = QString(FIXTURES_DIR) + "/" + QString::fromStdString(name);
    if (!QFile::copy(source, QString::fromStdString(target)))
        throw std::runtime_error("cannot copy fixture " + name);
    // The copy takes over the fixture's permissions, so a read-only fixture would otherwise give a
    // read-only database.
    QFile::setPermissions(QString::fromStdString(target), QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

std::string DbTestFiles::MakeSqlite(const std::string& name, const std::string& sql) const
{
    const std::string path = PathOf(name);
    MakeSqliteFile(path, sql);
    return path;
}

std::string JetConnectString(const std::string& path)
{
    return "Driver={MDBTools};DBQ=" + path + ";";
}

std::string SqliteConnectString(const std::string& path)
{
    return "Driver={SQLite3};Database=" + path + ";NoCreat=1;";
}

ConnectionPtr OpenConnection(const std::string& connectionString)
{
    ConnectionPtr connection;
    if (Failed(Connection::CreateInstance(connection)))
        throw std::runtime_error("no connection object");
    connection->Open(connectionString, "Admin", "");
    return connection;
}

std::string CapturedStderr(const std::function<void()>& action)
{
    char name[] = "/tmp/stderr-XXXXXX";
    const int file = mkstemp(name);
    // The open descriptor keeps the unlinked file alive, so there is nothing to delete later, even
    // when the action throws.
    unlink(name);
    // Text still buffered from before would otherwise be flushed into the capture.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    try {
        action();
    } catch (...) {
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(file);
        throw;
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    char buffer[256];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(file);
    return text;
}
