/*
 * Opens message boxes through ShowBox and checks their look and the answer code it returns. The
 * call blocks until the box is answered, so a zero-delay timer is queued beforehand; it fires
 * inside the box's event loop, inspects the box and clicks a button. The last test puts a handler
 * in place of the box.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Runs check on the box once it is open, then presses the button the check returns.
int ShowAndPress(const std::string& text, BoxIcon icon, BoxButtons buttons,
                 std::function<QAbstractButton*(QMessageBox&)> check)
{
    QTimer::singleShot(0, [check] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The check must return a button of the box: with null nothing is clicked, and ShowBox
        // goes on waiting.
        if (QAbstractButton* button = check(*box))
            button->click();
    });
    return ShowBox(text, icon, buttons);
}
}

TEST(ShowBox, IsTitledWithTheProgramAndShowsPlainText)
{
    const int result = ShowAndPress("Failed\tto <b>load</b> Cr\xe8me", BoxIcon::Stop, BoxButtons::Ok, [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("ui_tests"));
        EXPECT_EQ(box.text(), QString::fromUtf8("Failed\tto <b>load</b> Cr\u00e8me"));
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        return box.button(QMessageBox::Ok);
    });
    EXPECT_EQ(result, IDOK);
}

TEST(ShowBox, YesNoDefaultsToYesAndAnswersInWindowsTerms)
{
    const int yes = ShowAndPress("Delete?", BoxIcon::Question, BoxButtons::YesNo, [](QMessageBox& box) {
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes));
        return box.defaultButton();
    });
    EXPECT_EQ(yes, IDYES);
    const int no = ShowAndPress("Delete?", BoxIcon::Question, BoxButtons::YesNo,
                                [](QMessageBox& box) { return box.button(QMessageBox::No); });
    EXPECT_EQ(no, IDNO);
}

TEST(ShowBox, TheSeamTakesTheBoxInTests)
{
    std::string seen;
    SetBoxHandler([&](const std::string& text, BoxIcon, BoxButtons, const std::string&) {
        seen = text;
        return IDCANCEL;
    });
    EXPECT_EQ(ShowBox("x", BoxIcon::Plain, BoxButtons::OkCancel), IDCANCEL);
    // The handler holds a reference to the local string, so it must be removed before this test
    // ends; a later ShowBox call would otherwise write to a dead object.
    SetBoxHandler({});
    EXPECT_EQ(seen, "x");
}
