/*
 * Copies the built program into a temporary folder, runs it on the private display and polls it
 * from outside. SetUp installs it in the root; a test may call InstallInto again before Start,
 * which moves m_exe and the working directory but leaves m_lock in the root. The polling loops
 * give up after 60 seconds.
 */
#include "ScannerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

void ScannerProcess::SetUp()
{
    ASSERT_TRUE(m_display.IsRunning()) << "Xvfb did not start";
    m_lock = QString::fromStdString(m_folder.PathOf("scan.lck"));
    m_process.setProcessEnvironment(m_display.Environment());
    InstallInto(".");
}

void ScannerProcess::TearDown()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(60000);
    }
}

void ScannerProcess::InstallInto(const std::string& relativeFolder)
{
    m_folder.MakeFolder(relativeFolder);
    const std::string target = m_folder.PathOf(relativeFolder + "/Scanner");
    // QFile::copy does not overwrite, so an older copy has to go first.
    QFile::remove(QString::fromStdString(target));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SCANNER_EXE), QString::fromStdString(target)));
    m_exe = QString::fromStdString(target);
    m_process.setWorkingDirectory(QString::fromStdString(m_folder.PathOf(relativeFolder)));
}

void ScannerProcess::Start(const QStringList& args)
{
    m_process.start(m_exe, args);
    ASSERT_TRUE(m_process.waitForStarted(60000));
}

bool ScannerProcess::AnswerBoxesUntilExit()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        // The 300 ms wait also spaces the key presses, giving the next box time to open.
        if (m_process.waitForFinished(300))
            return true;
        m_display.PressKey(QStringLiteral("Scanner"), QStringLiteral("Return"));
    }
    return false;
}

bool ScannerProcess::WaitForFile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        if (QFile::exists(path))
            return true;
        QThread::msleep(50);
    }
    return false;
}

long long ScannerProcess::SizeOf(const QString& path)
{
    struct stat st {};
    // A missing file gives -1, which keeps it apart from an empty one.
    return stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_size : -1;
}
