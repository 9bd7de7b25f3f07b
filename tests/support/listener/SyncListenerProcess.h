#pragma once

#include <QProcess>
#include <QStringList>

#include <string>

// The reference sync listener (tools/sync-listener) as a child process of a test: it plays one
// scenario on the fixed sync ports (use EnterIsolatedNetwork first) and ends with a verdict.
class SyncListenerProcess {
public:
    SyncListenerProcess() = default;
    ~SyncListenerProcess();
    SyncListenerProcess(const SyncListenerProcess&) = delete;
    SyncListenerProcess& operator=(const SyncListenerProcess&) = delete;

    // Writes the scenario into folder (where it finds the files it serves and saves uploads)
    // and starts the listener; true once it listens. extraArguments go to its command line.
    bool Start(const std::string& scenario, const std::string& folder, std::string& error,
               const QStringList& extraArguments = {});
    // Waits for the run to end: "PASS", or why it failed (a step, a time-out, its exit).
    std::string Verdict(int timeoutMs);
    // Every byte in and out so far, one line each: time, channel, direction, peer, bytes.
    std::string Record() const;

private:
    QProcess m_process;
    std::string m_recordPath;
};

// The lookup web service of the same tool, on a free loopback port.
class LookupServerProcess {
public:
    LookupServerProcess() = default;
    ~LookupServerProcess();
    LookupServerProcess(const LookupServerProcess&) = delete;
    LookupServerProcess& operator=(const LookupServerProcess&) = delete;

    // arguments: the lookup command's options (--address, --key, --body, --status).
    bool Start(const QStringList& arguments, const std::string& folder, std::string& error);
    unsigned Port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    std::string BaseAddress() const;
    std::string Record() const;

private:
    QProcess m_process;
    unsigned m_port = 0;
    std::string m_recordPath;
};

// The tool's command: the interpreter and the script, for tests that run it themselves.
QString SyncListenerProgram();
QStringList SyncListenerBaseArguments();
