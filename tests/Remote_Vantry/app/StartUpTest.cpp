/*
 * Runs start-up inside the test process: InitInstance with an option text, PreUpdate and
 * PostUpdate, against a temporary program folder and runtime folder. InitInstance blocks in its
 * modal dialogs, so a DialogDriver has to exist before the call; its timer fires in the dialogs'
 * own event loops and answers them. Message boxes are read back from the BoxRecorder. The two
 * halves of an update take different folders: PreUpdate the update folder, PostUpdate the program
 * folder around it.
 */
#include "app/CMobile_VantryApp.h"
#include "app/UpdateHandOver.h"
#include "settings/SettingsFile.h"
#include "setup/CSetupInfoDlg.h"
#include "sync/CMobile_VantryDlg.h"

#include "BoxRecorder.h"
#include "IpAddressCtrl.h"
#include "TempProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>

using ::testing::ElementsAre;

namespace {
// One line for each of the nine states and no retry counts, which start-up accepts without a box.
const char* const kTimeouts = "FindListener=1000\r\nListenerDiscovery=1000\r\nConnectToListener=1000\r\n"
                              "ConnectingToListener=1000\r\nSendIdentify=1000\r\nWaitingForData=1000\r\n"
                              "ProcessFiles=1000\r\nWaitingForExecute=1000\r\nSendMilkData=1000\r\n";

// Answers each modal dialog of start-up as it shows: the setup dialog through fill, the main
// dialog by closing it; records the order in which they came.
class DialogDriver : public QObject {
public:
    explicit DialogDriver(std::function<void(CSetupInfoDlg&)> fill) : m_fill(std::move(fill))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Drive(); });
        // The ticks arrive only while an event loop runs, which during InitInstance means while a
        // dialog is open.
        m_timer.start(10);
    }
    const std::vector<std::string>& Seen() const { return m_seen; }

private:
    void Drive()
    {
        // A closed dialog is hidden and is passed over from then on. An answer must therefore
        // close its dialog, or the next tick records the same one again.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || !qobject_cast<QDialog*>(widget) || !static_cast<QDialog*>(widget)->isModal())
                continue;
            m_seen.push_back(widget->metaObject()->className());
            if (auto* setup = qobject_cast<CSetupInfoDlg*>(widget))
                m_fill(*setup);
            else
                static_cast<QDialog*>(widget)->reject();
        }
    }

    std::function<void(CSetupInfoDlg&)> m_fill;
    QTimer m_timer;
    std::vector<std::string> m_seen;
};

class StartUpTest : public ::testing::Test {
protected:
    StartUpTest()
    {
        // The lock file is made in this folder, so a test does not meet the lock of a program
        // running elsewhere on the machine.
        setenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8().constData(), 1);
        m_folder.WriteFile("Parlour_Timeouts.vkn", kTimeouts);
    }
    ~StartUpTest() override { unsetenv("XDG_RUNTIME_DIR"); }

    QTemporaryDir m_runtime;
    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
};
}

TEST_F(StartUpTest, SetupWith3GStoresTheFlagAndTheUserNumberThenTheMainDialogRuns)
{
    DialogDriver driver([](CSetupInfoDlg& setup) {
        setup.m_parlourTypeEdit->setText(QStringLiteral("Rotary"));
        // click() sends the clicked signal as a user's click does; setChecked() would change the
        // button without it.
        setup.m_3GRadio->click();
        setup.m_userNoEdit->setText(QStringLiteral("42"));
        setup.OnBnClickedOk();
    });
    CMobile_VantryApp app;
    // False is the result of a good run as well: the main dialog has already opened and closed
    // inside the call.
    EXPECT_FALSE(app.InitInstance(""));
    EXPECT_THAT(driver.Seen(), ElementsAre("CSetupInfoDlg", "CMobile_VantryDlg"));
    EXPECT_EQ(app.m_str3G, QStringLiteral("1"));
    EXPECT_EQ(app.m_strUserNo, QStringLiteral("42"));
    EXPECT_EQ(app.GetAddress(), QStringLiteral("0.0.0.0"));
    // The eight lines are, in order, two empty ones, the parlour type, the user number 42, the 3G
    // flag 1, an empty one, the unique id and the address. The id differs from run to run, so it
    // is taken from the app. The checksum is computed over all eight.
    const std::string lines = "\r\n\r\nRotary\r\n42\r\n1\r\n\r\n" + std::to_string(app.m_nUniqueId) + "\r\n0.0.0.0\r\n";
    EXPECT_EQ(m_folder.ReadFile("Vantry.Vkn"), lines + ChecksumLine(lines));
    EXPECT_TRUE(app.m_hMutex.IsHeld());
}

TEST_F(StartUpTest, UsableSettingsGoStraightToTheMainDialogAndKeepTheLookupSettings)
{
    const std::string lines = "Herd\r\nE1\r\nRotary\r\n\r\n0\r\n\r\n9\r\n10.0.0.5\r\n";
    m_folder.WriteFile("Vantry.Vkn", lines + ChecksumLine(lines));
    m_folder.WriteFile("Vantry_Lookup.vkn", "LookupBaseAddress=https://lookup.example\r\nLookupKey=1234567890123456789\r\n");
    // The fill does nothing because no setup dialog is expected. One that came would stay open and
    // be recorded at each tick.
    DialogDriver driver([](CSetupInfoDlg&) {});
    CMobile_VantryApp app;
    app.InitInstance("");
    EXPECT_THAT(driver.Seen(), ElementsAre("CMobile_VantryDlg"));
    EXPECT_EQ(app.GetAddress(), QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(app.HasFixedAddress());
    EXPECT_EQ(app.GetLookupSettings().key, QStringLiteral("1234567890123456789"));
}

TEST_F(StartUpTest, ASecondInstanceShowsItsMessageAndNoDialog)
{
    CMobile_VantryApp running;
    // A second app object in the same process is enough to stand for another instance, since the
    // lock also keeps out a holder within one process.
    ASSERT_TRUE(running.m_hMutex.Acquire());
    DialogDriver driver([](CSetupInfoDlg&) {});
    CMobile_VantryApp second;
    EXPECT_FALSE(second.InitInstance(""));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(driver.Seen().empty());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The Corvane Vantry application is already running.");
    EXPECT_EQ(m_boxes.Boxes()[0].title, "Remote_Vantry");
}

TEST_F(StartUpTest, ALockThatCannotBeMadeIsNamedWithTheSystemsReasonNotAsAnotherInstance)
{
    // Fault: "already running" for a lock that nobody holds because it cannot be made at all.
    const QString lock = m_runtime.path() + QStringLiteral("/Corvane Mobile Vantry.lock");
    // A folder under the lock file's own name makes opening it fail for any user, even root, whom
    // missing permissions would not stop.
    ASSERT_TRUE(QDir().mkdir(lock));
    DialogDriver driver([](CSetupInfoDlg&) {});
    CMobile_VantryApp app;
    EXPECT_FALSE(app.InitInstance(""));
    // Differs from the second instance, which ends with 0: a lock that cannot be made is a failed
    // start.
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_TRUE(driver.Seen().empty());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The Corvane Vantry application cannot start: cannot open the lock file '"
                                           + lock.toStdString() + "': Is a directory.");
    EXPECT_EQ(m_boxes.Boxes()[0].title, "Remote_Vantry");
}

TEST_F(StartUpTest, PreUpdatePutsTheNewProgramInPlaceAndStartsItWithPostUpdate)
{
    m_folder.MakeFolder("__update");
    // If the old script were started by mistake, it would write "old" and the comparison below
    // would show it.
    m_folder.WriteFile("Remote_Vantry", "#!/bin/sh\necho old > started\n");
    // The new program records how it was started.
    m_folder.WriteFile("__update/Remote_Vantry", "#!/bin/sh\necho \"new $PWD $*\" > started\n");
    EXPECT_TRUE(PreUpdate(m_folder.PathOf("__update")));
    QElapsedTimer clock;
    clock.start();
    // The new program runs on its own after PreUpdate has returned. The shell creates the file
    // before echo fills it, so the loop waits for content and not just for the file to exist.
    while (m_folder.ReadFile("started").empty() && clock.elapsed() < 60000)
        QApplication::processEvents();
    EXPECT_EQ(m_folder.ReadFile("started"), "new " + m_folder.Path() + " -post-update\n");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(m_folder.PathOf("Remote_Vantry"))).isExecutable());
}

// What else the update brought went on lying in the update folder.
TEST_F(StartUpTest, PostUpdateRemovesTheUpdateFolderWithEverythingInIt)
{
    m_folder.MakeFolder("Herd");
    m_folder.WriteFile("Herd/Cows.dat", "cows");
    m_folder.MakeFolder("__update");
    m_folder.MakeFolder("__update/docs");
    m_folder.WriteFile("__update/Remote_Vantry", "new");
    m_folder.WriteFile("__update/other.dat", "x");
    m_folder.WriteFile("__update/docs/notes.txt", "x");
    // The link is resolved from within __update, so "../Herd" is the Herd folder beside it. A
    // removal that followed the link would delete Cows.dat.
    ASSERT_EQ(symlink("../Herd", m_folder.PathOf("__update/Herd").c_str()), 0);
    PostUpdate(m_folder.Path());
    EXPECT_FALSE(m_folder.Exists("__update"));
    EXPECT_EQ(m_folder.ReadFile("Herd/Cows.dat"), "cows") << "a link in the folder is never followed";
}

TEST_F(StartUpTest, PreUpdateThatCannotPutTheNewProgramInPlaceLeavesItsReason)
{
    m_folder.MakeFolder("__update");
    m_folder.WriteFile("__update/Remote_Vantry", "#!/bin/sh\ntrue\n");
    // A folder of the program's name cannot be replaced by the copy.
    m_folder.MakeFolder("Remote_Vantry");
    m_folder.WriteFile("Remote_Vantry/kept", "x");
    PreUpdate(m_folder.PathOf("__update"));
    // This note carries the reason over to the next start: with "-post-update" the program shows
    // it in a box and then removes the update folder, note included.
    EXPECT_EQ(m_folder.ReadFile("__update/hand-over-failure.txt"), "Is a directory");
    EXPECT_EQ(m_folder.ReadFile("Remote_Vantry/kept"), "x");
}

namespace {
// One way a hand-over can have ended, as the start with "-post-update" finds it. The update folder
// holds "new program" each time, so programInPlace says whether the update got through.
struct HandOverOutcome {
    const char* label;
    const char* programInPlace;
    const char* failureNote;  // null: none left
    std::vector<std::string> boxes;
};

class PostUpdateTest : public StartUpTest, public ::testing::WithParamInterface<HandOverOutcome> {};
}

// The old program coming back from a failed hand-over says so once, then runs normally.
TEST_P(PostUpdateTest, TellsOnceWhenTheProgramInPlaceIsNotTheUpdate)
{
    const std::string lines = "Herd\r\nE1\r\nRotary\r\n\r\n0\r\n\r\n9\r\n10.0.0.5\r\n";
    m_folder.WriteFile("Vantry.Vkn", lines + ChecksumLine(lines));
    m_folder.WriteFile("Remote_Vantry", GetParam().programInPlace);
    m_folder.MakeFolder("__update");
    m_folder.WriteFile("__update/Remote_Vantry", "new program");
    if (GetParam().failureNote)
        m_folder.WriteFile("__update/hand-over-failure.txt", GetParam().failureNote);
    DialogDriver driver([](CSetupInfoDlg&) {});
    CMobile_VantryApp app;
    app.InitInstance("-post-update");
    EXPECT_EQ(m_boxes.Texts(), GetParam().boxes);
    EXPECT_THAT(driver.Seen(), ElementsAre("CMobile_VantryDlg"));
    EXPECT_FALSE(m_folder.Exists("__update"));
    // The start only reports the failure: it does not try the copy again, although the new program
    // was still in the update folder.
    EXPECT_EQ(m_folder.ReadFile("Remote_Vantry"), GetParam().programInPlace);
}

// The first and third cases both lack a note and differ only in the program's content, so a
// missing note alone does not pass for success. In the second, the note "Operation not
// permitted\n" loses its line end and gains a full stop in the box.
INSTANTIATE_TEST_SUITE_P(
    HandOvers, PostUpdateTest,
    ::testing::Values(HandOverOutcome{"Installed", "new program", nullptr, {}},
                      HandOverOutcome{"NotInstalledWithTheReason", "old program", "Operation not permitted\n",
                                      {"The software update could not be installed: Operation not permitted."}},
                      HandOverOutcome{"NotInstalledWithoutAReason", "old program", nullptr,
                                      {"The software update could not be installed."}}),
    [](const ::testing::TestParamInfo<HandOverOutcome>& info) { return std::string(info.param.label); });
