#include "XvfbDisplay.h"

#include <QElapsedTimer>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

namespace {
// Display numbers tried, from one picked by the process id so that parallel tests seldom meet.
constexpr int kFirstNumber = 20;
constexpr int kNumbers = 1000;
constexpr int kAttempts = 50;
constexpr int kReadyWithinMs = 20000;

QString LockFileOf(int number)
{
    return QStringLiteral("/tmp/.X%1-lock").arg(number);
}

// Whether the display's lock file names this process: the X server writes its id there once it
// holds the display.
bool HoldsTheLock(int number, qint64 pid)
{
    QFile lock(LockFileOf(number));
    return lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == pid;
}

// Whether an X server takes connections at the display's socket file, the one that reaches it
// from any network namespace.
bool Accepts(int number)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return accepted;
}
}

// Each server is given its display number and takes the display's lock file itself, so no two
// servers share a number. (With -displayfd Xvfb takes no lock and only sees the servers of its own
// network namespace: a server started there would take over the socket file of a display in use.)
XvfbDisplay::XvfbDisplay()
{
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(QProcess::nullDevice());
    const int offset = static_cast<int>(getpid() % kNumbers);
    for (int i = 0; i < kAttempts && m_display.isEmpty(); ++i)
        TryDisplay(kFirstNumber + (offset + i) % kNumbers);
}

XvfbDisplay::~XvfbDisplay()
{
    Stop();
}

// Starts a server on the display; it ends at once when another server holds the display. No reset
// when the last client leaves: a reset drops a client connecting meanwhile, as a program started
// just when an xdotool call ends.
void XvfbDisplay::TryDisplay(int number)
{
    m_server.start(QStringLiteral("Xvfb"), {QLatin1Char(':') + QString::number(number), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(60000))
        return;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kReadyWithinMs) {
        if (m_server.waitForFinished(20))
            return;
        if (HoldsTheLock(number, m_server.processId()) && Accepts(number)) {
            m_display = QLatin1Char(':') + QString::number(number);
            return;
        }
    }
    Stop();
}

void XvfbDisplay::Stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(3000);
    }
}

QProcessEnvironment XvfbDisplay::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QString XvfbDisplay::FindWindow(const QString& title) const
{
    QProcess find;
    find.setProcessEnvironment(Environment());
    find.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    if (!find.waitForFinished(60000))
        return {};
    return QString::fromLatin1(find.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool XvfbDisplay::ShowsWindow(const QString& title) const
{
    return !FindWindow(title).isEmpty();
}

bool XvfbDisplay::PressKey(const QString& title, const QString& key) const
{
    const QString window = FindWindow(title);
    if (window.isEmpty())
        return false;
    QProcess press;
    press.setProcessEnvironment(Environment());
    press.start(QStringLiteral("xdotool"),
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"), key});
    return press.waitForFinished(60000) && press.exitCode() == 0;
}

bool XvfbDisplay::Screenshot(const QString& path) const
{
    QProcess shot;
    shot.setProcessEnvironment(Environment());
    shot.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return shot.waitForFinished(60000) && shot.exitCode() == 0;
}
