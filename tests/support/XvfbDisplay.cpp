#include "XvfbDisplay.h"

XvfbDisplay::XvfbDisplay()
{
    // -displayfd 1: the server picks a free display and writes its number to standard output.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000))
        return;
    QByteArray number;
    while (!number.contains('\n') && m_server.waitForReadyRead(10000))
        number += m_server.readAllStandardOutput();
    if (number.contains('\n'))
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

XvfbDisplay::~XvfbDisplay()
{
    m_server.terminate();
    m_server.waitForFinished(3000);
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
    if (!find.waitForFinished(5000))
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
    return press.waitForFinished(5000) && press.exitCode() == 0;
}

bool XvfbDisplay::Screenshot(const QString& path) const
{
    QProcess shot;
    shot.setProcessEnvironment(Environment());
    shot.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return shot.waitForFinished(10000) && shot.exitCode() == 0;
}
