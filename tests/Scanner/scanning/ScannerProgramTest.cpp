#include "TempProgramFolder.h"
#include "XvfbDisplay.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {
// As xdotool matches it: a regular expression.
const QString kDialogTitle = QStringLiteral("Corvane - Document Scanner \\(V11\\.5\\.300\\)");

// The built Scanner run in accounts mode from a temporary program folder on a private display,
// with or without the data source manager beside it.
class ScannerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_display.IsRunning())
            GTEST_SKIP() << "Xvfb did not start";
        m_folder.CopyExecutable(SCANNER_EXE);
        QProcessEnvironment env = m_display.Environment();
        env.insert(QStringLiteral("SANE_CONFIG_DIR"), QStringLiteral(SANE_FIXTURES));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_folder.PathOf("config")));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(QString::fromStdString(m_folder.Path()));
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void Start()
    {
        m_process.start(QString::fromStdString(m_folder.PathOf("Scanner")), {QStringLiteral("-A")});
        ASSERT_TRUE(m_process.waitForStarted(60000));
    }

    // Answers each message box with Enter until the dialog shows or the program ends; whether
    // the dialog showed.
    bool AnswerBoxesUntilDialogOrExit()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (m_process.waitForFinished(300))
                return false;
            if (m_display.PressKey(kDialogTitle, QStringLiteral("Escape")))
                return true;
            m_display.PressKey(QStringLiteral("Scanner"), QStringLiteral("Return"));
        }
        return false;
    }

    XvfbDisplay m_display;
    TempProgramFolder m_folder;
    QProcess m_process;
};
}

TEST_F(ScannerProgramTest, WithTheManagerBesideItTheDialogOpens)
{
    m_folder.CopyExecutable(TWAINDSM_LIBRARY);
    Start();
    EXPECT_TRUE(AnswerBoxesUntilDialogOrExit());
    ASSERT_TRUE(m_process.waitForFinished(60000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
}

TEST_F(ScannerProgramTest, WithoutTheManagerItSaysSoAndEnds)
{
    Start();
    EXPECT_FALSE(AnswerBoxesUntilDialogOrExit()) << "the dialog must never show";
    EXPECT_EQ(m_process.state(), QProcess::NotRunning);
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
}
