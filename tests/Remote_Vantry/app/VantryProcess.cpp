/*
 * Puts a copy of the built program into a temporary folder and drives it with QProcess and
 * xdotool. SetUp has to run before Start, which needs the copy and the runtime folder it prepares.
 * The window calls build on each other: FindWindow asks once, WaitForWindow repeats that until a
 * time is up, and AnswerUntilExit presses a key again and again until the process ends.
 */
#include "VantryProcess.h"

#include "settings/SettingsFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdlib>

std::string SettingsFile(const std::string& lines)
{
    return lines + ChecksumLine(lines);
}

std::string SoundTimeouts()
{
    return "FindListener=1000\r\nListenerDiscovery=1000\r\nConnectToListener=1000\r\nConnectingToListener=1000\r\n"
           "SendIdentify=1000\r\nWaitingForData=2000\r\nProcessFiles=1000\r\nWaitingForExecute=1000\r\n"
           "SendMilkData=1000\r\nListenerRetries=5\r\nConnectionRetries=10\r\nDataRetries=30\r\nExecuteRetries=600\r\n";
}

void VantryProcess::SetUp()
{
    if (!m_display.IsRunning())
        GTEST_SKIP() << "Xvfb could not be started: the program's windows need a display";
    ASSERT_TRUE(m_runtime.isValid());
    // Owner-only rights are what the XDG rules ask of a runtime folder.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv below may make the pointer from getenv invalid.
    m_oldRuntime = old ? old : "";
    setenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8().constData(), 1);
    m_exe = QString::fromStdString(m_folder.CopyExecutable(VANTRY_EXE));
}

void VantryProcess::TearDown()
{
    for (auto& process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Waits for the killed process, so that it no longer uses the folders when the
            // fixture's members remove them.
            process->waitForFinished(60000);
        }
    }
    if (m_oldRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
}

void VantryProcess::WriteSoundFiles()
{
    m_folder.WriteFile("Vantry.Vkn", SettingsFile("Herd\r\nE1\r\nRotary\r\n\r\n0\r\nmilk.dat\r\n77\r\n0.0.0.0\r\n"));
    m_folder.WriteFile("Parlour_Timeouts.vkn", SoundTimeouts());
}

QProcess& VantryProcess::Start(const QStringList& args, const QString& program)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = m_display.Environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(QString::fromStdString(m_folder.Path()));
    process->start(program.isEmpty() ? m_exe : program, args);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(process->waitForStarted(60000));
    // The vector holds pointers, so the reference returned here stays valid when a later Start
    // makes the vector grow.
    m_processes.push_back(std::move(process));
    return *m_processes.back();
}

bool VantryProcess::Xdotool(const QStringList& args, QString* output) const
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(m_display.Environment());
    xdotool.start(QStringLiteral("xdotool"), args);
    const bool ok = xdotool.waitForFinished(60000) && xdotool.exitCode() == 0;
    if (output)
        *output = QString::fromLatin1(xdotool.readAllStandardOutput());
    return ok;
}

QString VantryProcess::FindWindow(const QString& title) const
{
    QString found;
    // xdotool takes the name as a regular expression; ^ and $ keep out titles that merely contain
    // the text.
    if (!Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QLatin1Char('^') + title + QLatin1Char('$')},
                 &found))
        return {};
    return found.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool VantryProcess::WaitForWindow(const QString& title, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    // Looks at least once, even with a time of zero.
    do {
        if (!FindWindow(title).isEmpty())
            return true;
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

bool VantryProcess::AnswerUntilExit(QProcess& process, const QString& title, const QString& key)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        if (process.waitForFinished(300))
            return true;
        // The result is not looked at: the window may not be there yet or may just have closed,
        // and the next round tries again.
        m_display.PressKey(title, key);
    }
    return false;
}
