/*
 * Checks how ResizableDialog moves anchored controls as it is resized, and how it saves and
 * restores its placement. The test dialog builds its controls first and then passes the list of
 * rows to AddAnchors, which needs the widgets to exist. The geometry tests compare each row with
 * its rectangle before the resize. The placement tests keep their settings in a temporary folder
 * and read them back into a dialog.
 */
#include "ResizableDialog.h"

#include "Profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Positions in dialog units; the test reads the built pixel geometry back.
const DialogTemplate kTemplate = {
    900, "Anchors", 200, 100, 8,
    {
        {10, ControlKind::Frame, "", 10, 10, 80, 40, kNone, kTopLeft, kMiddleCentre},
        {11, ControlKind::PushButton, "Fixed", 100, 10, 40, 14},
        {12, ControlKind::PushButton, "Right", 150, 10, 40, 14, kTabStop, kTopRight, kTopRight},
        {IDC_STATIC, ControlKind::Text, "Bottom", 10, 80, 60, 8, kNone, kBottomLeft, kBottomRight},
        {13, ControlKind::Frame, "", 100, 40, 90, 40, kNone, kMiddleCentre, kBottomRight},
    },
};

// Sends user-scope settings in INI format to a temporary folder. Create it before opening a
// profile, because setPath() does not affect QSettings objects that already exist, and keep it
// alive while they are in use, because the folder is deleted with it.
class ProfileFolder {
public:
    ProfileFolder()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        SetProfileKey("Resizable Test");
    }
    QTemporaryDir m_dir;
};

// The row list pairs with the template by index, including rows without an id, which the map of
// controls cannot offer.
class AnchoredDialog : public ResizableDialog {
public:
    AnchoredDialog()
    {
        m_controls = BuildDialog(*this, kTemplate, &m_rows);
        AddAnchors(kTemplate, m_rows);
    }
    ControlMap m_controls;
    std::vector<QWidget*> m_rows;
};
}

TEST(ResizableDialog, BuildListsEveryRowAndFindsControlsById)
{
    AnchoredDialog dialog;
    ASSERT_EQ(dialog.m_rows.size(), kTemplate.controls.size());
    EXPECT_EQ(dialog.m_rows[1], GetDlgItem(dialog, 11));
    // The label in row 3 has no id but still takes a place in the list, so id 13 is at index 4.
    EXPECT_EQ(dialog.m_rows[4], GetDlgItem(dialog, 13));
    EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
}

TEST(ResizableDialog, AnchorsMoveEachCornerByItsShareOfTheGrowth)
{
    AnchoredDialog dialog;
    dialog.show();  // a hidden widget gets its resize events only when shown
    const QSize start = dialog.size();
    std::vector<QRect> before;
    for (QWidget* w : dialog.m_rows)
        before.push_back(w->geometry());

    struct Case {
        int grow_w;
        int grow_h;
    };
    // Each growth counts from the start size, not from the case before. The odd numbers exercise
    // rounding, and the final zero growth must bring back the original rectangles exactly, so no
    // rounding error may build up over the resizes.
    for (const Case& c : {Case{200, 100}, Case{1, 1}, Case{301, 99}, Case{0, 0}}) {
        dialog.resize(start + QSize(c.grow_w, c.grow_h));
        const QSize client = dialog.size();
        // A corner anchored at p per cent sits at client * p / 100 plus its distance then.
        auto at = [&](int startPos, int startClient, int newClient, int percent) {
            // Each product is divided on its own, so rounding depends on the start size. At 50 per
            // cent, growing from 300 to 301 moves a corner by 150 - 150 = 0, but growing from 301
            // to 302 moves it by 151 - 150 = 1.
            return startPos - startClient * percent / 100 + newClient * percent / 100;
        };
        const QRect frame = dialog.m_rows[0]->geometry();
        EXPECT_EQ(frame.topLeft(), before[0].topLeft());
        // Uses x() + width() because QRect::right() is one pixel less.
        EXPECT_EQ(frame.x() + frame.width(), at(before[0].x() + before[0].width(), start.width(), client.width(), 50));
        EXPECT_EQ(frame.y() + frame.height(),
                  at(before[0].y() + before[0].height(), start.height(), client.height(), 50));
        EXPECT_EQ(dialog.m_rows[1]->geometry(), before[1]);
        EXPECT_EQ(dialog.m_rows[2]->geometry(), before[2].translated(c.grow_w, 0));
        // Both corners are at the bottom, so the label moves down by the full growth and keeps its
        // height, while only its right edge follows the width.
        EXPECT_EQ(dialog.m_rows[3]->geometry(), before[3].adjusted(0, c.grow_h, c.grow_w, c.grow_h));
        const QRect lower = dialog.m_rows[4]->geometry();
        EXPECT_EQ(lower.x(), at(before[4].x(), start.width(), client.width(), 50));
        EXPECT_EQ(lower.y(), at(before[4].y(), start.height(), client.height(), 50));
        EXPECT_EQ(lower.x() + lower.width(), before[4].x() + before[4].width() + c.grow_w);
    }
    // Growing by 200 moves a centred corner by exactly 100.
    dialog.resize(start + QSize(200, 0));
    EXPECT_EQ(dialog.m_rows[4]->geometry().x(), before[4].x() + 100);
    EXPECT_EQ(dialog.m_rows[4]->geometry().right(), before[4].right() + 200);
}

TEST(ResizableDialog, ShrinkingBelowTheStartNeverGivesNegativeSizes)
{
    AnchoredDialog dialog;
    dialog.show();
    // Row 4 has its left edge at 50 per cent and its right edge at 100, so it loses half of what
    // the dialog loses in width. Without a lower bound, shrinking the dialog by more than twice
    // that row's width would make the width negative.
    dialog.resize(20, 20);
    for (QWidget* w : dialog.m_rows) {
        EXPECT_GE(w->width(), 0);
        EXPECT_GE(w->height(), 0);
    }
}

TEST(ResizableDialog, PlacementRoundTrip)
{
    ProfileFolder folder;
    QSettings profile(folder.m_dir.filePath("p.ini"), QSettings::IniFormat);
    struct Case {
        QRect rect;
        Qt::WindowStates state;
        bool maximised;
    };
    const Case cases[] = {
        {QRect(30, 40, 320, 200), Qt::WindowNoState, false},
        {QRect(10, 20, 300, 250), Qt::WindowMaximized, true},
        {QRect(15, 25, 310, 210), Qt::WindowMinimized, false},  // never restored minimised
        {QRect(15, 25, 310, 210), Qt::WindowMinimized | Qt::WindowMaximized, true},
    };
    for (const Case& c : cases) {
        {
            AnchoredDialog first;
            first.setGeometry(c.rect);
            first.show();
            first.setWindowState(c.state);
            ResizableDialog::SavePlacement(profile, "TestDlg", first);
        }
        AnchoredDialog second;
        ASSERT_TRUE(ResizableDialog::RestorePlacement(profile, "TestDlg", second));
        EXPECT_EQ(bool(second.windowState() & Qt::WindowMaximized), c.maximised);
        EXPECT_FALSE(second.windowState() & Qt::WindowMinimized);
        second.show();
        // normalGeometry() is the rectangle a window returns to from the maximised state. The
        // maximised cases thus show that the saved rectangle was the normal one, not the one
        // filling the screen.
        EXPECT_EQ(second.normalGeometry(), c.rect);
    }
}

TEST(ResizableDialog, UnusablePlacementsAreIgnored)
{
    ProfileFolder folder;
    QSettings profile(folder.m_dir.filePath("p.ini"), QSettings::IniFormat);
    AnchoredDialog dialog;
    EXPECT_FALSE(ResizableDialog::RestorePlacement(profile, "TestDlg", dialog));
    // A usable value has five numbers, the last four being x, y, width and height. Refused here
    // are, among others, too few numbers, a width of 0, a letter for x, and a sixth number.
    for (const char* value : {"", "1,2,3", "1,10,10,0,100", "1,a,10,100,100", "1,1,1,1,1,1"}) {
        profile.setValue("TestDlg/Placement", value);
        EXPECT_FALSE(ResizableDialog::RestorePlacement(profile, "TestDlg", dialog)) << value;
    }
}

TEST(ResizableDialog, OpensMaximisedTheFirstTimeAndWhereItWasLeftAfterwards)
{
    ProfileFolder folder;
    {
        AnchoredDialog dialog;
        dialog.EnableSaveRestore("TestDlg");
        // Nothing is stored yet in the new folder, so the dialog starts maximised.
        EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
        dialog.show();
        // Back to the normal state first, so that the rectangle set next is the one to be
        // remembered.
        dialog.setWindowState(Qt::WindowNoState);
        dialog.setGeometry(50, 60, 333, 222);
        dialog.done(QDialog::Rejected);
    }
    AnchoredDialog again;
    again.EnableSaveRestore("TestDlg");
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(again.geometry(), QRect(50, 60, 333, 222));
    const QString stored = OpenProfile()->value("TestDlg/Placement").toString();
    EXPECT_EQ(stored, "1,50,60,333,222");
}

TEST(ResizableDialog, APlacementOffEveryScreenKeepsOnlyItsSize)
{
    ProfileFolder folder;
    QSettings profile(folder.m_dir.filePath("p.ini"), QSettings::IniFormat);
    profile.setValue("TestDlg/Placement", "1,-20000,-20000,300,200");
    AnchoredDialog dialog;
    // Restoring still succeeds for a position far off the screens: the size is kept, and only the
    // position gives way to one that meets the primary screen.
    ASSERT_TRUE(ResizableDialog::RestorePlacement(profile, "TestDlg", dialog));
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(dialog.geometry()));
}
