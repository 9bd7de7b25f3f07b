/*
 * Sets up a program folder, launches the Scanner as a child process and drives its windows by
 * simulated key presses. SetUp copies the executables, and a test then passes an environment
 * through Ready(), which must come before StartAndOpenTheDialog() because QProcess reads
 * environment and working directory at start. WaitFor() is the polling loop for the dialog and for
 * whatever condition a test passes in.
 */
#include "ScannerWindowFixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <fstream>

const QString ScannerWindowFixture::kDialogTitle = QStringLiteral("Corvane - Document Scanner \\(V11\\.5\\.300\\)");
const QString ScannerWindowFixture::kBoxTitle = QStringLiteral("Scanner");

void ScannerWindowFixture::SetUp()
{
    // GTEST_SKIP returns from this function only, so a derived SetUp that calls it carries on
    // unless it checks for the skip.
    if (!m_display.IsRunning())
        GTEST_SKIP() << "Xvfb did not start";
    m_folder.CopyExecutable(SCANNER_EXE);
    m_folder.CopyExecutable(TWAINDSM_LIBRARY);
    m_folder.CopyExecutable(TWAINDSM_WORKER);
}

void ScannerWindowFixture::TearDown()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QProcessEnvironment ScannerWindowFixture::Environment() const
{
    QProcessEnvironment env = m_display.Environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_folder.PathOf("config")));
    return env;
}

void ScannerWindowFixture::ReadyOnWrappedScanner(const QString& fault)
{
    ASSERT_TRUE(m_saneConfig.isValid());
    const QString config = m_saneConfig.path();
    ASSERT_TRUE(QFile::copy(QStringLiteral(SANE_FIXTURES "/test.conf"), config + QStringLiteral("/test.conf")));
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program can read it.
    std::ofstream((config + QStringLiteral("/dll.conf")).toStdString()) << "wrapped\n";
    m_folder.WriteFile("LastScanner.VKN", "MANUFACTURER=Noname\r\nPRODUCT=frontend-tester\r\n");
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), config);
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(WRAPPED_SANE_BACKEND_DIR));
    env.insert(QStringLiteral("WRAPPED_SANE_FAULT"), fault);
    Ready(env);
}

void ScannerWindowFixture::Ready(const QProcessEnvironment& env)
{
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(QString::fromStdString(m_folder.Path()));
}

void ScannerWindowFixture::StartAndOpenTheDialog(const QStringList& arguments, int timeoutMs)
{
    m_process.start(QString::fromStdString(m_folder.PathOf("Scanner")), QStringList {QStringLiteral("-A")} + arguments);
    ASSERT_TRUE(m_process.waitForStarted(60000));
    ASSERT_TRUE(WaitFor(
        [this] {
            // The box pattern also matches inside the dialog's title, so the dialog must be tried
            // first. This succeeds once, leaving the focus one control further on.
            if (m_display.PressKey(kDialogTitle, QStringLiteral("Tab")))
                return true;
            m_display.PressKey(kBoxTitle, QStringLiteral("Return"));
            return false;
        },
        timeoutMs))
        << "the dialog did not show";
}

int ScannerWindowFixture::StoredPages() const
{
    int count = 0;
    QDirIterator pages(QString::fromStdString(m_folder.PathOf("Scanned Documents/Unprocessed")),
                       {QStringLiteral("*.tif")}, QDir::Files, QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        pages.next();
        ++count;
    }
    return count;
}

bool ScannerWindowFixture::WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (done())
            return true;
        // Serves as both the pause between polls and the exit check. The last look catches work
        // finished just before the program ended.
        if (m_process.waitForFinished(100))
            return done();
    }
    return false;
}
