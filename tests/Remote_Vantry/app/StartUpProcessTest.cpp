/*
 * Drives the built program from outside, as a process of its own: each test seeds the program
 * folder, starts the copy, waits for a window by its title and answers it with keys. The checks
 * use what shows from outside, such as windows, exit codes, files and the lock. The setup and the
 * main dialog share the title kMain, so the files a test has written decide which of the two it
 * meets.
 */
#include "VantryProcess.h"

#include "settings/ParlourSettings.h"

#include "ProcessSignals.h"
#include "SingleInstanceLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <signal.h>

TEST_F(VantryProcess, AChangedSettingsByteEndsTheProgramWithItsMessageAndExitCodeZero)
{
    WriteSoundFiles();
    std::string bytes = m_folder.ReadFile("Vantry.Vkn");
    // Turns "Herd" into "herd": the text keeps its form and length, and only the checksum line no
    // longer fits it.
    bytes[0] = 'h';
    m_folder.WriteFile("Vantry.Vkn", bytes);
    QProcess& program = Start({});
    ASSERT_TRUE(WaitForWindow(kBox));
    m_display.Screenshot(QStringLiteral(SHOTS_DIR "/checksum-box.png"));
    ASSERT_TRUE(AnswerUntilExit(program, kBox));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(WaitForWindow(kMain, 500));
    EXPECT_EQ(m_folder.ReadFile("Vantry.Vkn"), bytes);
}

TEST_F(VantryProcess, AMissingTimeoutsFileEndsTheProgramBeforeAnyWindow)
{
    WriteSoundFiles();
    QFile::remove(QString::fromStdString(m_folder.PathOf("Parlour_Timeouts.vkn")));
    QProcess& program = Start({});
    ASSERT_TRUE(WaitForWindow(QStringLiteral("Error")));
    ASSERT_TRUE(AnswerUntilExit(program, QStringLiteral("Error")));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(WaitForWindow(kMain, 500));
}

TEST_F(VantryProcess, AMissingTimeoutIsReportedAndTheProgramGoesOn)
{
    WriteSoundFiles();
    // The retry counts are missing here too, but the eight boxes leave no room for one about them.
    m_folder.WriteFile("Parlour_Timeouts.vkn", "FindListener=1000\r\n");
    Start({});
    // Eight of the nine states are missing: one box for each, then the main dialog.
    for (int box = 0; box < 8; ++box) {
        ASSERT_TRUE(WaitForWindow(QStringLiteral("ERROR"))) << "box " << box;
        ASSERT_TRUE(m_display.PressKey(QStringLiteral("ERROR"), QStringLiteral("Return")));
        // Gives the answered box time to close; otherwise the next round could find the same
        // window again under the shared title and count it twice.
        QThread::msleep(200);
    }
    EXPECT_TRUE(WaitForWindow(kMain));
}

TEST_F(VantryProcess, ASecondInstanceIsTurnedAwayAndTheFirstRunsOn)
{
    WriteSoundFiles();
    QProcess& first = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    QProcess& second = Start({});
    ASSERT_TRUE(WaitForWindow(kBox));
    ASSERT_TRUE(AnswerUntilExit(second, kBox));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(SingleInstanceLock("Corvane Mobile Vantry").IsFree());
}

// Only the whole argument text "-pre-update" starts the hand-over: this one is a normal start.
TEST_F(VantryProcess, AnOptionWithATrailingBlankIsANormalStart)
{
    WriteSoundFiles();
    QProcess& program = Start({QStringLiteral("-pre-update ")});
    EXPECT_TRUE(WaitForWindow(kMain));
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_FALSE(SingleInstanceLock("Corvane Mobile Vantry").IsFree());
}

TEST_F(VantryProcess, TheFirstStartAsksForTheSetupAndWritesTheSettings)
{
    m_folder.WriteFile("Parlour_Timeouts.vkn", SoundTimeouts());
    Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    m_display.Screenshot(QStringLiteral(SHOTS_DIR "/setup-dialog-xvfb.png"));
    const QString window = FindWindow(kMain);
    ASSERT_FALSE(window.isEmpty());
    // No field is picked: the text goes to whichever one has the focus in the dialog, and the
    // parlour type checked below shows that it was the right one.
    ASSERT_TRUE(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("type"),
                         QStringLiteral("Rotary 40")}));
    ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

    QElapsedTimer clock;
    clock.start();
    // The program writes the file in its own time after Return, so the test polls for it. After 60
    // s the loop gives up and the load below fails instead.
    while (!m_folder.Exists("Vantry.Vkn") && clock.elapsed() < 60000)
        QThread::msleep(50);
    ParlourSettings settings;
    ASSERT_TRUE(settings.LoadSettings());
    EXPECT_EQ(settings.GetParlourType(), QStringLiteral("Rotary 40"));
    EXPECT_EQ(settings.m_str3G, QStringLiteral("0"));
    EXPECT_EQ(settings.GetAddress(), QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(settings.GetDatasetName().isEmpty());
    // The program makes up the id itself, so the test can only ask that it is not zero.
    EXPECT_NE(settings.m_nUniqueId, 0);
    EXPECT_TRUE(WaitForWindow(kMain)) << "the main dialog follows";
}

TEST_F(VantryProcess, CancellingTheSetupEndsTheProgramWithoutSettings)
{
    m_folder.WriteFile("Parlour_Timeouts.vkn", SoundTimeouts());
    QProcess& program = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    ASSERT_TRUE(AnswerUntilExit(program, kMain, QStringLiteral("Escape")));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(m_folder.Exists("Vantry.Vkn"));
}

// libcurl and the sync socket's peer: a connection that has gone must not end the program.
TEST_F(VantryProcess, IgnoresBrokenPipesFromStartUp)
{
    WriteSoundFiles();
    QProcess& program = Start({});
    ASSERT_TRUE(WaitForWindow(kMain));
    EXPECT_TRUE(ProcessIgnoresSignal(pid_t(program.processId()), SIGPIPE));
}
