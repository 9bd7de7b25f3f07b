/*
 * Runs the real program and checks the lock file named by -K through its life: present and empty
 * while running, removed by a normal end, left behind by a kill, and absent when start-up fails.
 * Waiting for the file comes first, since it is the sign that start-up has got that far.
 */
#include "ScannerProcess.h"

#include <QFile>

TEST_F(ScannerProcess, TheLockFileIsEmptyWhileRunningAndGoneAfterANormalEnd)
{
    Start({QStringLiteral("-A"), QStringLiteral("-K:") + m_lock});
    ASSERT_TRUE(WaitForFile(m_lock));
    // SizeOf gives -1 for a missing file, so 0 means present and empty.
    EXPECT_EQ(SizeOf(m_lock), 0);
    ASSERT_TRUE(AnswerBoxesUntilExit());
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFile::exists(m_lock));
}

TEST_F(ScannerProcess, AKilledProgramLeavesItsLockFileEmpty)
{
    Start({QStringLiteral("-A"), QStringLiteral("-K:") + m_lock});
    ASSERT_TRUE(WaitForFile(m_lock));
    // On Unix kill() sends SIGKILL, so no clean-up code of the program runs.
    m_process.kill();
    ASSERT_TRUE(m_process.waitForFinished(60000));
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
    EXPECT_NE(log.find("Could not find file '" + m_folder.Path() + "/Data/Farm.mdb'."), std::string::npos) << log;
}
