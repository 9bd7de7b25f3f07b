// The program itself on a real X server: started in its folder, "Sync Dataset" pressed as a user
// would, a whole sync with the reference listener, then closed with Escape.
#include "app/CMobile_VantryApp.h"

#include "SyncDialogFixture.h"

#include "EventPump.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {
class SyncProgramTest : public SyncDialogFixture {
protected:
    void SetUp() override
    {
        RequireIsolatedNetwork();
        if (IsSkipped())
            return;
        if (!m_display.IsRunning())
            GTEST_SKIP() << "Xvfb could not be started: the program's window needs a display";
        ASSERT_TRUE(m_runtime.isValid());
        InstallProgram();
    }
    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(60000);
        }
    }
    // Presses a key in the sync dialog, trying while the window is still coming up; a sanitizer
    // build started among a full parallel test run can take well over ten seconds to show it.
    bool PressKey(const QString& key)
    {
        return PumpUntil([&] { return m_display.PressKey(QStringLiteral("Corvane - Vantry - V11.5.300"), key); }, 30000);
    }

    XvfbDisplay m_display;
    QTemporaryDir m_runtime;
    QProcess m_program;
};
}

TEST_F(SyncProgramTest, SpaceStartsAWholeSyncAndEscapeEndsTheProgram)
{
    theApp.m_strAddress = QStringLiteral("127.0.0.1");
    ASSERT_TRUE(theApp.SaveSettings());
    WriteTimeouts();
    StartListener("accept\nexpect HELLO-ZELVO|\nsend HELLO-MOBILE\nexpect " + Identify("Farm1.SDF", "1")
                  + "\nsilence 1500\nsend REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n");

    QProcessEnvironment environment = m_display.Environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_program.setProcessEnvironment(environment);
    m_program.setWorkingDirectory(QString::fromStdString(m_folder.Path()));
    m_program.start(QString::fromStdString(m_folder.PathOf("Remote_Vantry")), {});
    ASSERT_TRUE(m_program.waitForStarted(60000));

    ASSERT_TRUE(PressKey(QStringLiteral("space"))) << "the sync dialog did not show";
    PumpFor(800);
    EXPECT_TRUE(m_display.Screenshot(QStringLiteral(SHOTS_DIR "/program-waiting.png")));
    EXPECT_EQ(ListenerVerdict(), "PASS");
    PumpFor(300);
    EXPECT_TRUE(m_display.Screenshot(QStringLiteral(SHOTS_DIR "/program-complete.png")));

    ASSERT_TRUE(PressKey(QStringLiteral("Escape")));
    ASSERT_TRUE(m_program.waitForFinished(60000));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
}
