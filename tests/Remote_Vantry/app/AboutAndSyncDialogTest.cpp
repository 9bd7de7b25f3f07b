/*
 * Builds two dialogs for real and reads their state back. The about dialog is inspected through
 * its child widgets. The sync dialog is built inside a temporary program folder, whose
 * Parlour_Timeouts.vkn decides whether construction fills the timer maps, reports a missing name
 * or ends the program, so the folder and the box recorder have to exist before the dialog does.
 */
#include "app/CAboutDlg.h"
#include "sync/CMobile_VantryDlg.h"
#include "sync/SyncState.h"

#include "BoxRecorder.h"
#include "ProcessEndTrap.h"
#include "TempProgramFolder.h"

#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(CAboutDlg, ShowsTheVersionAndClosesWithOk)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Corvane - Mobile_Vantry"));
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Vantry - V11.5.300")));
    about.show();
    about.grab().save(QStringLiteral(SHOTS_DIR "/about.png"));
    about.findChild<QPushButton*>()->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(CMobile_VantryDlg, ConstructionReadsTheNineStateTimeouts)
{
    TempProgramFolder folder;
    BoxRecorder boxes;
    folder.WriteFile("Parlour_Timeouts.vkn", "FindListener=100\r\nListenerDiscovery=101\r\nConnectToListener=102\r\n"
                                             "ConnectingToListener=103\r\nSendIdentify=135\r\nWaitingForData=104\r\n"
                                             "ProcessFiles=105\r\nWaitingForExecute=106\r\n");
    CMobile_VantryDlg dlg;
    // SendIdentify, fifth in the file, comes last here because its key is 10035. SendMilkData is
    // missing from the file, so key 1007 gets 0 and a box names it.
    EXPECT_THAT(dlg.TimerIntervalMap,
                ElementsAre(Pair(1000, 100), Pair(1001, 101), Pair(1002, 102), Pair(1003, 103), Pair(1004, 104),
                            Pair(1005, 105), Pair(1006, 106), Pair(1007, 0), Pair(10035, 135)));
    // The size is checked before the lookups below, since operator[] on a map adds an entry for a
    // missing key.
    ASSERT_EQ(dlg.TimerNameMap.size(), 9u);
    EXPECT_EQ(dlg.TimerNameMap[10035], QStringLiteral("SendIdentify"));
    EXPECT_EQ(dlg.TimerNameMap[1007], QStringLiteral("SendMilkData"));
    EXPECT_THAT(boxes.Texts(), ElementsAre("'SendMilkData' not found in Config files"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Corvane - Vantry - V11.5.300"));
}

TEST(CMobile_VantryDlg, WithoutTheTimeoutsFileTheProgramEndsBeforeTheDialogExists)
{
    TempProgramFolder folder;
    BoxRecorder boxes;
    ProcessEndTrap trap;
    EXPECT_THROW(CMobile_VantryDlg dlg, ProcessEnded);
    EXPECT_THAT(boxes.Texts(), ElementsAre("ERROR: 'Parlour_Timeouts.vkn' not found"));
}
