/*
 * Runs a copy of the Scanner executable on a virtual display and checks what becomes of the file
 * named by -K: after a normal end, a kill and two failed starts. SetUp prepares the paths and the
 * environment, and a test launches the program through Start. It then either answers the message
 * boxes until the program exits or kills it, and looks at what is left in the folder.
 */
#include "TempProgramFolder.h"
#include "XvfbDisplay.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// The built Scanner copied into a temporary program folder and run there on a private display.
class ScannerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.IsRunning()) << "Xvfb did not start";
        m_exe = QString::fromStdString(m_folder.CopyExecutable(SCANNER_EXE));
        m_lock = QString::fromStdString(m_folder.PathOf("scan.lck"));
        m_process.setProcessEnvironment(m_display.Environment());
        m_process.setWorkingDirectory(QString::fromStdString(m_folder.Path()));
    }
    void TearDown() override
    {
        // A failed assertion leaves a test early with the program still running, so it is ended
        // here, before the folder and display it uses are destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void Start(const QStringList& args)
    {
        m_process.start(m_exe, args);
        ASSERT_TRUE(m_process.waitForStarted(5000));
    }

    // Presses Enter on each message box until the program ends.
    bool AnswerBoxesUntilExit()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            // The 300 ms wait also spaces out the key presses: a box that opens after one press is
            // answered by the next.
            if (m_process.waitForFinished(300))
                return true;
            m_display.PressKey(QStringLiteral("Scanner"), QStringLiteral("Return"));
        }
        return false;
    }

    bool WaitForFile(const QString& path)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            if (QFile::exists(path))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Gives -1 when the file cannot be examined, so that a missing file is not taken for an empty
    // one.
    static long long SizeOf(const QString& path)
    {
        struct stat st {};
        return stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_size : -1;
    }

    // Destruction runs in reverse order: the process goes first, then its folder, and the display
    // last.
    XvfbDisplay m_display;
    TempProgramFolder m_folder;
    QProcess m_process;
    QString m_exe;
    QString m_lock;
};
}

TEST_F(ScannerProcess, TheLockFileIsEmptyWhileRunningAndGoneAfterANormalEnd)
{
    Start({QStringLiteral("-A"), QStringLiteral("-K:") + m_lock});
    ASSERT_TRUE(WaitForFile(m_lock));
    EXPECT_EQ(SizeOf(m_lock), 0);
    ASSERT_TRUE(AnswerBoxesUntilExit());
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFile::exists(m_lock));
}

TEST_F(ScannerProcess, AKilledProgramLeavesItsLockFileEmpty)
{
    Start({QStringLiteral("-A"), QStringLiteral("-K:") + m_lock});
    ASSERT_TRUE(WaitForFile(m_lock));
    // On Unix this sends SIGKILL, which the program cannot catch, so none of its own clean-up
    // runs.
    m_process.kill();
    ASSERT_TRUE(m_process.waitForFinished(5000));
    EXPECT_TRUE(QFile::exists(m_lock));
    EXPECT_EQ(SizeOf(m_lock), 0);
}

TEST_F(ScannerProcess, AFailedStartUpNeverCreatesTheLockFile)
{
    Start({QStringLiteral("-K:") + m_lock});  // no Scanner.Vkn next to the program
    ASSERT_TRUE(AnswerBoxesUntilExit());
    EXPECT_FALSE(QFile::exists(m_lock));
    EXPECT_FALSE(m_folder.Exists("Scanned Documents"));
}

TEST_F(ScannerProcess, AMissingDatabaseIsLoggedAndEndsTheProgram)
{
    m_folder.WriteFile("Scanner.Vkn", "Data\\Farm.mdb");
    Start({QStringLiteral("-K:") + m_lock});
    ASSERT_TRUE(AnswerBoxesUntilExit());
    EXPECT_FALSE(QFile::exists(m_lock));
    const std::string log = m_folder.ReadFile("Scanner.Log");
    EXPECT_NE(log.find(" - m_pConn->Open\r\n"), std::string::npos) << log;
    // The backslash of the configured path is expected as a slash, below the program folder:
    // Data\Farm.mdb becomes /Data/Farm.mdb after the folder's path.
    EXPECT_NE(log.find("Could not find file '" + m_folder.Path() + "/Data/Farm.mdb'."), std::string::npos) << log;
}
