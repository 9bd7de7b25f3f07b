/*
 * Feeds the SQL to the sqlite3 shell's standard input and throws when the shell cannot start,
 * fails or needs more than 60 seconds.
 */
#include "SqliteFile.h"

#include <QProcess>

#include <stdexcept>

void MakeSqliteFile(const std::string& path, const std::string& sql)
{
    QProcess shell;
    shell.start("sqlite3", {"-bail", QString::fromStdString(path)});
    if (!shell.waitForStarted())
        throw std::runtime_error("cannot start sqlite3");
    shell.write(sql.data(), static_cast<qint64>(sql.size()));
    // The shell reads until end of input, so without this it would not finish.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        throw std::runtime_error("sqlite3 failed: " + shell.readAllStandardError().toStdString());
}
