/*
 * Runs the Python listener script as a child process, either playing a sync scenario or serving
 * lookups. Both classes start it with a record file in the test's folder, then block until its
 * first output line says READY, so a test never talks to a child that is not listening yet. Their
 * destructors kill a child that still runs. The scenario child reports its result on standard
 * output, which Verdict reads once the child has ended.
 */
#include "SyncListenerProcess.h"

#include <QFile>

#include <fstream>
#include <sstream>

namespace {
// Python starting on a loaded machine may take seconds.
constexpr int kStartMs = 60000;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the child's first line, which tells it is ready ("READY ...").
bool WaitForReady(QProcess& process, QByteArray& line, std::string& error)
{
    if (!process.waitForStarted(kStartMs)) {
        error = "the listener did not start: " + process.errorString().toStdString();
        return false;
    }
    // Output may arrive in pieces, so this waits for a whole line. Each piece starts a new wait of
    // kStartMs, and a child that exits early ends the wait with its error output as the reason.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(kStartMs)) {
            error = "the listener is not ready: " + process.readAllStandardError().toStdString();
            return false;
        }
    }
    line = process.readLine().trimmed();
    if (!line.startsWith("READY")) {
        error = "the listener said " + line.toStdString() + " " + process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Killing alone returns at once; the wait lets the child be gone before its QProcess is
    // destroyed.
    process.kill();
    process.waitForFinished(60000);
}
}

QString SyncListenerProgram()
{
    return QStringLiteral(PYTHON3_EXE);
}

QStringList SyncListenerBaseArguments()
{
    return {QStringLiteral(SYNC_LISTENER_SCRIPT)};
}

SyncListenerProcess::~SyncListenerProcess()
{
    Stop(m_process);
}

bool SyncListenerProcess::Start(const std::string& scenario, const std::string& folder, std::string& error,
                                const QStringList& extraArguments)
{
    const std::string scenarioPath = folder + "/scenario.txt";
    m_recordPath = folder + "/listener-record.txt";
    // The temporary stream closes at the end of this statement, so the scenario is complete on
    // disk before the child starts.
    std::ofstream(scenarioPath, std::ios::binary) << scenario;
    // Without this, Record() could show the lines of an earlier run in the same folder.
    QFile::remove(QString::fromStdString(m_recordPath));
    QStringList arguments = SyncListenerBaseArguments();
    arguments << "scenario" << QString::fromStdString(scenarioPath) << "--record"
              << QString::fromStdString(m_recordPath) << extraArguments;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(SyncListenerProgram(), arguments);
    QByteArray line;
    return WaitForReady(m_process, line, error);
}

std::string SyncListenerProcess::Verdict(int timeoutMs)
{
    // waitForFinished also returns false for a child that has already ended, so the state decides
    // whether this is a real time-out.
    if (!m_process.waitForFinished(timeoutMs) && m_process.state() != QProcess::NotRunning) {
        Stop(m_process);
        return "no verdict within " + std::to_string(timeoutMs) + " ms; record:\n" + Record();
    }
    const QList<QByteArray> lines = m_process.readAllStandardOutput().split('\n');
    // The prefix is 8 characters long: "VERDICT PASS" gives "PASS".
    for (const QByteArray& line : lines)
        if (line.startsWith("VERDICT "))
            return line.mid(8).toStdString();
    return "no verdict; the listener said: " + m_process.readAllStandardError().toStdString();
}

std::string SyncListenerProcess::Record() const
{
    return ReadWhole(m_recordPath);
}

LookupServerProcess::~LookupServerProcess()
{
    Stop(m_process);
}

bool LookupServerProcess::Start(const QStringList& arguments, const std::string& folder, std::string& error)
{
    m_recordPath = folder + "/lookup-record.txt";
    QFile::remove(QString::fromStdString(m_recordPath));
    QStringList all = SyncListenerBaseArguments();
    all << "lookup" << "--record" << QString::fromStdString(m_recordPath) << arguments;
    m_process.start(SyncListenerProgram(), all);
    QByteArray line;
    if (!WaitForReady(m_process, line, error))
        return false;
    // The port is the third word of the READY line. A missing or non-numeric word gives 0, which
    // counts as a failed start.
    m_port = line.split(' ').value(2).toUInt();
    return m_port != 0;
}

std::string LookupServerProcess::BaseAddress() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string LookupServerProcess::Record() const
{
    return ReadWhole(m_recordPath);
}
