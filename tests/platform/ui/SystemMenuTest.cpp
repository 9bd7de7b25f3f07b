/*
 * Fills a SystemMenu and checks both the QMenu made from it and the command that Track returns.
 * Actions keep the order of appending, and an item's command number travels in its action's data.
 * Track blocks while the popup is open, so a timer queued before the call plays the user.
 */
#include "SystemMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(SystemMenu, ItemsKeepTheirOrderTextAndCommand)
{
    SystemMenu menu;
    EXPECT_TRUE(menu.IsEmpty());
    menu.AppendSeparator();
    menu.AppendItem(16, "&About Scanner...");
    menu.AppendItem(32, "Caf\xE9");
    EXPECT_FALSE(menu.IsEmpty());

    QWidget parent;
    const std::unique_ptr<QMenu> built = menu.CreateMenu(&parent);
    const QList<QAction*> actions = built->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), "&About Scanner...");
    EXPECT_EQ(actions[1]->data().toInt(), 16);
    EXPECT_EQ(actions[2]->text(), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(actions[2]->data().toInt(), 32);
}

TEST(SystemMenu, TrackAnswersTheChosenCommand)
{
    SystemMenu menu;
    menu.AppendSeparator();
    menu.AppendItem(16, "&About Scanner...");
    QWidget parent;
    parent.show();
    QTimer::singleShot(0, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        // The separator takes index 0, so the item is at 1; Return then triggers the active
        // action.
        popup->setActiveAction(popup->actions().at(1));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    EXPECT_EQ(menu.Track(&parent, QPoint(10, 10)), 16);

    QTimer::singleShot(0, [] { QApplication::activePopupWidget()->close(); });
    // Closing the popup without a choice answers 0, so a command numbered 0 could not be told from
    // it.
    EXPECT_EQ(menu.Track(&parent, QPoint(10, 10)), 0);
}
