/*
 * Runs a real SANE daemon with the test backend on the loopback address, so that tests can scan
 * over the network and then kill, freeze or resume the server. Start enters an isolated network,
 * writes the server and client configurations into a temporary folder, launches saned and waits
 * until it accepts connections. Kill, Freeze and Thaw all signal the process group that Start sets
 * up.
 */
#include "NetworkScanner.h"

#include "IsolatedNetwork.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {
constexpr uint16_t kSanePort = 6566;

// The project's test-scanner configuration, each page read in small, delayed pieces: an A4
// line-art page at 300 dpi takes about a second.
std::string SlowTestScannerConf()
{
    std::ifstream stock(SANE_FIXTURES "/test.conf");
    std::ostringstream conf;
    for (std::string line; std::getline(stock, line);) {
        // The stock read settings are left out so that only the slow ones appended below apply.
        if (line.rfind("read-limit", 0) == 0 || line.rfind("read-delay", 0) == 0)
            continue;
        conf << line << "\n";
    }
    conf << "read-limit true\nread-limit-size 8192\nread-delay true\nread-delay-duration 8000\n";
    return conf.str();
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
}

// The folders must exist before WriteConfiguration runs, because opening a file for writing does
// not create its folder.
NetworkScanner::NetworkScanner()
{
    QDir(m_folder.path()).mkpath(QStringLiteral("server"));
    QDir(m_folder.path()).mkpath(QStringLiteral("client"));
}

NetworkScanner::~NetworkScanner()
{
    Kill();
}

std::string NetworkScanner::ServerConfigFolder() const
{
    return m_folder.filePath(QStringLiteral("server")).toStdString();
}

std::string NetworkScanner::ClientConfigFolder() const
{
    return m_folder.filePath(QStringLiteral("client")).toStdString();
}

// The client loads only the net backend, so it can reach the test scanner only through the daemon.
// The saned.conf entry lets connections from the loopback address in.
void NetworkScanner::WriteConfiguration() const
{
    Write(ServerConfigFolder() + "/dll.conf", "test\n");
    Write(ServerConfigFolder() + "/test.conf", SlowTestScannerConf());
    Write(ServerConfigFolder() + "/saned.conf", "127.0.0.1\n");
    Write(ClientConfigFolder() + "/dll.conf", "net\n");
    Write(ClientConfigFolder() + "/net.conf", "connect_timeout = 5\n127.0.0.1\n");
}

// On failure whyNot holds the reason. The network is entered before saned is launched, because a
// child process inherits its parent's network.
bool NetworkScanner::Start(std::string& whyNot)
{
    const QString saned = QStandardPaths::findExecutable(QStringLiteral("saned"), {QStringLiteral("/usr/sbin"),
                                                                                    QStringLiteral("/usr/local/sbin")});
    if (saned.isEmpty()) {
        whyNot = "saned is not installed (Debian package sane-utils)";
        return false;
    }
    if (!EnterIsolatedNetwork(whyNot))
        return false;
    WriteConfiguration();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), QString::fromStdString(ServerConfigFolder()));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A group of its own: the kill reaches every connection it serves, however it serves them.
    m_daemon.setChildProcessModifier([] { setpgid(0, 0); });
    m_daemon.start(saned, {QStringLiteral("-l"), QStringLiteral("-b"), QStringLiteral("127.0.0.1")});
    if (!m_daemon.waitForStarted(60000)) {
        whyNot = "saned did not start: " + m_daemon.errorString().toStdString();
        return false;
    }
    if (!WaitUntilListening(60000)) {
        whyNot = "saned does not listen on 127.0.0.1:6566";
        Kill();
        return false;
    }
    return true;
}

bool NetworkScanner::WaitUntilListening(int timeoutMs) const
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(kSanePort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QElapsedTimer clock;
    clock.start();
    // Ends early when the daemon exits, instead of using up the whole timeout.
    while (clock.elapsed() < timeoutMs && m_daemon.state() == QProcess::Running) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (connected)
            return true;
        QThread::msleep(50);
    }
    return false;
}

void NetworkScanner::Kill()
{
    // Once the process is gone its id is 0, and a kill on the negated 0 would hit the test's own
    // process group. SIGKILL also ends a frozen daemon, so no Thaw is needed first.
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    ::kill(-static_cast<pid_t>(m_daemon.processId()), SIGKILL);
    m_daemon.waitForFinished(5000);
}

// A stopped daemon keeps its connections open but no longer answers, so the client sees silence
// rather than a closed connection.
void NetworkScanner::Freeze()
{
    if (m_daemon.state() == QProcess::Running)
        ::kill(-static_cast<pid_t>(m_daemon.processId()), SIGSTOP);
}

void NetworkScanner::Thaw()
{
    if (m_daemon.state() == QProcess::Running)
        ::kill(-static_cast<pid_t>(m_daemon.processId()), SIGCONT);
}
