// The dialog and its state machine without a listener: texts, controls, timers, the end of a sync.
#include "app/CAboutDlg.h"
#include "app/CMobile_VantryApp.h"
#include "sync/CMobile_VantryDlg.h"
#include "sync/ListenerDenial.h"
#include "sync/SyncCompleteText.h"

#include "SyncDialogFixture.h"

#include "CAnimateCtrl.h"
#include "CProgressCtrl.h"
#include "EventPump.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
class SyncDialogTest : public SyncDialogFixture {};
}

TEST_F(SyncDialogTest, OpensIdleWithTheProgressBarAndAnimationHidden)
{
    MakeDialog();
    EXPECT_EQ(StatusText(), "Press 'Sync Dataset' to start the synchronisation process.");
    EXPECT_EQ(OperationText(), "");
    EXPECT_EQ(ButtonText(), "Sync Dataset");
    EXPECT_FALSE(m_dialog->m_progress->isVisible());
    EXPECT_FALSE(m_dialog->m_animation->isVisible());
    EXPECT_EQ(m_dialog->windowTitle().toStdString(), "Corvane - Vantry - V11.5.300");
    EXPECT_FALSE(m_dialog->windowIcon().isNull());
    // The dialog knows nine timers, held by id; the tests below use ids from 1000 up.
    EXPECT_EQ(m_dialog->TimerNameMap.size(), 9u);
    EXPECT_EQ(m_dialog->TimerIntervalMap.at(1001), 300);
}

// With a limit of 0 the first tick of the state already ends the sync, and the end leaves no timer
// armed.
TEST_F(SyncDialogTest, StateOfZeroOverrunsAtItsFirstTick)
{
    // Fault: a value of 0 waiting for ever, or the overrun text wrong.
    m_timeouts["FindListener"] = "0";
    MakeDialog();
    EXPECT_EQ(RunSync(), "Timer FindListener has overran its limit");
    EXPECT_EQ(m_dialog->m_nTimerTicks, 1) << "the first tick ends it, however late a loaded machine runs it";
    EXPECT_EQ(m_dialog->ArmedTimer(), 0);
}

TEST_F(SyncDialogTest, TickOfAnUnknownIdEndsTheSync)
{
    // The large value keeps the listener search from ending by itself while the test feeds a tick
    // by hand.
    m_timeouts["FindListener"] = "5000";
    MakeDialog();
    ClickSync();
    // An id that is in no map must end the sync with a message and not be passed over, or the
    // dialog would stay in progress.
    m_dialog->OnTimer(4242);
    EXPECT_EQ(OperationText(), "Failed to find Timer with ID=4242");
    EXPECT_FALSE(m_dialog->m_bSyncInProgress);
}

// A tick can still arrive after its timer was stopped. It must neither replace the final text nor
// arm a timer again, whether it belongs to the search or to a later state.
TEST_F(SyncDialogTest, TickAfterTheEndDoesNothing)
{
    m_timeouts["FindListener"] = "5000";
    MakeDialog();
    ClickSync();
    // The button has two roles: the first click started the sync, and this one cancels it.
    ClickSync();
    EXPECT_EQ(OperationText(), "The sync was Cancelled by the user.");
    m_dialog->OnTimer(1000);
    m_dialog->OnTimer(1004);
    EXPECT_EQ(OperationText(), "The sync was Cancelled by the user.");
    EXPECT_EQ(m_dialog->ArmedTimer(), 0);
}

// Follows one sync from start to cancel and checks that what the start shows, the end hides again:
// the clip, the progress bar and the button's other caption.
TEST_F(SyncDialogTest, SyncShowsTheAnimationAndEndRestoresTheIdleDisplay)
{
    m_timeouts["FindListener"] = "5000";
    MakeDialog();
    ClickSync();
    EXPECT_EQ(StatusText(), "Sync In Progress...");
    EXPECT_EQ(OperationText(), "Looking for Listener...");
    EXPECT_EQ(ButtonText(), "Cancel Sync");
    EXPECT_EQ(m_dialog->ArmedTimer(), 1000);
    EXPECT_TRUE(m_dialog->m_animation->isVisible());
    EXPECT_TRUE(m_dialog->m_animation->IsPlaying()) << "the clip is in the resources and plays";
    EXPECT_TRUE(m_dialog->m_progress->isVisible());
    ClickSync();
    EXPECT_EQ(StatusText(), "Press 'Sync Dataset' to start the synchronisation process.");
    EXPECT_EQ(ButtonText(), "Sync Dataset");
    EXPECT_FALSE(m_dialog->m_animation->isVisible());
    EXPECT_FALSE(m_dialog->m_animation->IsPlaying());
    EXPECT_FALSE(m_dialog->m_progress->isVisible());
}

// EndSync works from the list of received files, not from the folder's contents, so Keep.txt stays
// because it is not listed. Milk.dat stays for another reason: it goes only after an upload, and
// none took place here.
TEST_F(SyncDialogTest, EndDeletesTheReceivedFilesButNoMilkFileThatWasNotSent)
{
    MakeDialog();
    for (const char* name : {"Load.bat", "Cows.dat", "Update.cow", "Milk.dat", "Keep.txt"})
        m_folder.WriteFile(name, "x");
    m_dialog->ReceivedFileMap[0] = {QStringLiteral("Load.bat"), QStringLiteral("Batch File"), "Load.bat"};
    m_dialog->ReceivedFileMap[1] = {QStringLiteral("Cows.dat"), QStringLiteral("Data"), "Cows.dat"};
    m_dialog->ReceivedFileMap[2] = {QStringLiteral("Update.cow"), QStringLiteral("CowUpdate"), "Update.cow"};
    m_dialog->EndSync(QStringLiteral("Sync Complete."));
    EXPECT_FALSE(m_folder.Exists("Load.bat"));
    EXPECT_FALSE(m_folder.Exists("Cows.dat"));
    EXPECT_FALSE(m_folder.Exists("Update.cow")) << "kept only when asked to";
    EXPECT_TRUE(m_folder.Exists("Milk.dat")) << "this sync uploaded nothing";
    EXPECT_TRUE(m_folder.Exists("Keep.txt"));
    EXPECT_EQ(m_dialog->ReceivedFileMap.size(), 3u) << "the list stays until the next sync";

    // The first end deleted the file, so it is written again. The list still names it, which
    // leaves the flag as the one thing that can save it this time.
    m_folder.WriteFile("Update.cow", "x");
    m_dialog->m_bNoUpdateDelete = true;
    m_dialog->EndSync(QStringLiteral("Sync Complete."));
    EXPECT_TRUE(m_folder.Exists("Update.cow"));
}

TEST_F(SyncDialogTest, EndNeverDeletesOutsideTheProgramFolder)
{
    // The listener names the milk file: a name that climbs out must not reach another file.
    MakeDialog();
    m_folder.MakeFolder("inner");
    m_folder.WriteFile("Milk.dat", "x");
    // Counting the steps, inner/../../Milk.dat goes down one level and up two, so it ends one
    // level above the starting folder, as ../Milk.dat does. The inner folder is made so that the
    // first path can be resolved.
    theApp.m_strMilkFiles = QStringLiteral("inner/../../Milk.dat");
    m_dialog->ReceivedFileMap[0] = {QStringLiteral("../Milk.dat"), QStringLiteral("Data")};
    m_dialog->EndSync(QStringLiteral("Sync Complete."));
    EXPECT_TRUE(m_folder.Exists("Milk.dat"));
}

// The new-user flag changes the answer for INVALID_REQUEST and DATASET_NOT_FOUND, but not for
// NO_MORE_DATA or ID_NOT_FOUND. Reasons are matched by exact letter case, so "no_more_data" falls
// through to the general text, which repeats the reason as it came.
TEST(DenialText, EachReasonHasItsText)
{
    const char* const silently = "Zelvo cannot process the sync silently. Please sync through the Mobile Zelvo sync screen.";
    const struct {
        const char* reason;
        bool newUser;
        const char* text;
    } cases[] = {
        {"NO_MORE_DATA", false, "Sync Complete."},
        {"NO_MORE_DATA", true, "Sync Complete."},
        {"INVALID_REQUEST", true, silently},
        {"DATASET_NOT_FOUND", true, silently},
        {"DATASET_NOT_FOUND", false, "Dataset name not found."},
        {"ID_NOT_FOUND", false, "User not found. Please set up your device through the Mobile Zelvo sync screen."},
        {"ID_NOT_FOUND", true, "User not found. Please set up your device through the Mobile Zelvo sync screen."},
        {"INVALID_REQUEST", false, "The Sync operation has been cancelled - Response=INVALID_REQUEST"},
        {"", false, "The Sync operation has been cancelled - Response="},
        {"no_more_data", false, "The Sync operation has been cancelled - Response=no_more_data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DenialText(QString::fromLatin1(c.reason), c.newUser, {}).toStdString(), c.text) << c.reason;
    // NO_MORE_DATA is the normal end of a sync, so its text also has to report files that could
    // not be unpacked.
    EXPECT_EQ(DenialText(QStringLiteral("NO_MORE_DATA"), false, {QStringLiteral("bad.zip")}).toStdString(),
              "Sync Complete, but 1 received file could not be unpacked: bad.zip.");
}

TEST(SyncCompleteText, NamesEveryReceivedFileThatWasNotUnpacked)
{
    // One refused file takes the singular and two take the plural, with the names joined by commas
    // in list order.
    const struct {
        QStringList refused;
        const char* text;
    } cases[] = {
        {{}, "Sync Complete."},
        {{QStringLiteral("bad1.zip")}, "Sync Complete, but 1 received file could not be unpacked: bad1.zip."},
        {{QStringLiteral("bad1.zip"), QStringLiteral("bad5.zip")},
         "Sync Complete, but 2 received files could not be unpacked: bad1.zip, bad5.zip."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncCompleteText(c.refused).toStdString(), c.text);
}

// The refused files and the milk file share a single "but": when both apply, a semicolon separates
// them and the refused files come first. The name of the milk file appears only when it was kept.
TEST(SyncCompleteText, TellsWhyTheMilkFileWasKeptAfterTheRefusedFiles)
{
    const QString milk = QStringLiteral("Milk.dat");
    // A plain MilkKept value converts to an outcome without a reason. NotDeleted carries the
    // system's error text as well, which ends up in the brackets.
    const struct {
        QStringList refused;
        MilkOutcome milk;
        const char* text;
    } cases[] = {
        {{}, MilkKept::No, "Sync Complete."},
        {{}, MilkKept::NotSentInFull,
         "Sync Complete, but the milk file was not sent in full: it is kept for the next sync (Milk.dat)."},
        {{}, MilkKept::ChangedDuringSync, "Sync Complete, but the milk file changed during the sync and is kept (Milk.dat)."},
        {{}, MilkKept::OpenElsewhere, "Sync Complete, but the milk file is open in another program and is kept (Milk.dat)."},
        {{}, MilkKept::MaybeOpenElsewhere,
         "Sync Complete, but the milk file may be open in another program and is kept (Milk.dat)."},
        {{}, {MilkKept::NotDeleted, QStringLiteral("Read-only file system")},
         "Sync Complete, but the milk file could not be deleted (Read-only file system): its records will be sent "
         "again (Milk.dat)."},
        {{QStringLiteral("bad1.zip")}, MilkKept::ChangedDuringSync,
         "Sync Complete, but 1 received file could not be unpacked: bad1.zip; the milk file changed during "
         "the sync and is kept (Milk.dat)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncCompleteText(c.refused, c.milk, milk).toStdString(), c.text);
    // DenialText hands the milk outcome on, so a normal end gives the same sentence as
    // SyncCompleteText.
    EXPECT_EQ(DenialText(QStringLiteral("NO_MORE_DATA"), false, {}, MilkKept::NotSentInFull, milk).toStdString(),
              "Sync Complete, but the milk file was not sent in full: it is kept for the next sync (Milk.dat).");
}

TEST(CProgressCtrl, SixteenBitRangesAndEmptySpans)
{
    CProgressCtrl bar;
    // SetRange keeps the low 16 bits, so 70000 becomes 4464. SetRange32 below takes the full
    // value, and position 69999 is then in range.
    bar.SetRange(0, 70000);
    EXPECT_EQ(bar.GetUpper(), 70000 - 65536) << "cut to 16 bits";
    bar.SetRange32(0, 70000);
    bar.SetPos(69999);
    EXPECT_EQ(bar.value(), 69999);
    // QProgressBar shows a busy indicator when minimum and maximum are both 0. An empty span
    // therefore gets a maximum of 1, while the position is still held at 0.
    bar.SetRange(0, 0);
    bar.SetPos(1);
    EXPECT_EQ(bar.maximum(), 1) << "no busy indicator";
    EXPECT_EQ(bar.value(), 0);
    bar.SetRange(0, 3);
    bar.SetPos(5);
    EXPECT_EQ(bar.GetPos(), 3) << "held inside the range";
}

// A clip that fails to open leaves the control usable: Play reports failure, and Stop and Close
// have nothing to act on but must still return normally.
TEST(CAnimateCtrl, MissingClipShowsNothing)
{
    CAnimateCtrl animation;
    EXPECT_FALSE(animation.Open(QStringLiteral(":/vantry/no-such-clip.gif")));
    EXPECT_FALSE(animation.Play());
    EXPECT_FALSE(animation.IsPlaying());
    animation.Stop();
    animation.Close();
}

// The menu and the About box each run an event loop of their own, so the test cannot act on them
// after sending the event. A timer set up beforehand does it from inside those loops.
TEST_F(SyncDialogTest, AboutOnTheBackgroundMenuOpensTheAboutBox)
{
    MakeDialog();
    std::vector<std::string> seen;
    QTimer chooser;
    chooser.setInterval(20);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        // Each tick acts on whatever is open: first the popup menu, then the modal About box. Both
        // add to the same list, so its order also shows the order in which they appeared.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    seen.push_back(action->text().toStdString());
            // The About entry is found by its command id, 16, and not by its position in the menu.
            // Making it active lets the Return key below choose it.
            for (QAction* action : menu->actions())
                if (action->data().toInt() == 16)
                    menu->setActiveAction(action);
            QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &choose);
        } else if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            seen.push_back("about: " + about->windowTitle().toStdString());
            // Closing the box ends its event loop; without this the sendEvent below would not
            // return.
            about->reject();
        }
    });
    // The chooser has to run before the event is sent, since that call comes back only once the
    // menu and the box are closed.
    chooser.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), m_dialog->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_dialog.get(), &event);
    EXPECT_EQ(seen, (std::vector<std::string>{"&About Mobile_Vantry...", "about: About Corvane - Mobile_Vantry"}));
}

// Escape rejects and hides the dialog but leaves the state machine alone, so the operation text is
// still that of the running search.
TEST_F(SyncDialogTest, EscapeClosesTheDialogWithoutEndingTheSync)
{
    m_timeouts["FindListener"] = "5000";
    MakeDialog();
    ClickSync();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_dialog.get(), &escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(OperationText(), "Looking for Listener...") << "closing runs no EndSync";
}

TEST_F(SyncDialogTest, TheDialogKeepsItsTemplateSize)
{
    // Fault: a resizable main window, whose controls stay put in a growing empty area.
    MakeDialog();
    const QSize size = m_dialog->size();
    // Equal minimum and maximum sizes make the window fixed, so the resize to twice the size below
    // is cut back to the original.
    EXPECT_EQ(m_dialog->minimumSize(), size);
    EXPECT_EQ(m_dialog->maximumSize(), size);
    m_dialog->resize(size * 2);
    EXPECT_EQ(m_dialog->size(), size);
}

TEST_F(SyncDialogTest, EnterPressesTheFocusedButton)
{
    // Fault: Enter on "Sync Dataset" doing nothing, as with a button that is never the default.
    m_timeouts["FindListener"] = "5000";
    MakeDialog();
    // setFocus has its effect on the application's focus widget only in an active window, so the
    // window is activated first.
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    m_dialog->m_syncButton->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), m_dialog->m_syncButton);
    // The two keys are pressed in turn on the same button. Return starts the sync, so the caption
    // becomes "Cancel Sync"; Enter then cancels it and the caption goes back.
    for (const auto& [key, button] : {std::pair{Qt::Key_Return, "Cancel Sync"}, std::pair{Qt::Key_Enter, "Sync Dataset"}}) {
        // Qt reports the Enter key of the number pad as Key_Enter with the keypad modifier, and
        // the main one as Key_Return without it.
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(ButtonText(), button);
    }
    // This text shows that the second key really cancelled a running sync.
    EXPECT_EQ(OperationText(), "The sync was Cancelled by the user.");
    EXPECT_TRUE(m_dialog->isVisible()) << "Enter does not close the dialog";
}
