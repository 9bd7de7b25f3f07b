/*
 * Checks what BuildDialog makes of a template: widget types, pixel geometry, flags, texts, and how
 * push buttons and the Enter key end the dialog. Controls are found by id in the map it returns.
 * Two tests share one template; the Enter test has its own with a default button, and builds a new
 * dialog for each case because most of them close it.
 */
#include "DialogTemplate.h"
#include "DialogUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// The lone byte 0xE9 in the title is not valid UTF-8. The test expects it to come out as é, so
// template text is read as a single-byte encoding.
const DialogTemplate kTemplate = {
    200, "Test \xe9", 200, 100, 8,
    {
        {1001, ControlKind::ComboBox, "", 10, 10, 80, 60, kTabStop},
        {1002, ControlKind::Edit, "", 10, 30, 80, 14, kTabStop | kNumber | kDisabled},
        {IDC_STATIC, ControlKind::Text, "&Supplier && Co", 100, 10, 60, 8},
        {1003, ControlKind::CheckBox, "One-sided", 100, 30, 60, 10, kHidden},
        {2, ControlKind::PushButton, "Cancel", 140, 80, 50, 14, kTabStop},
    },
};
}

TEST(BuildDialog, MakesEveryControlAtItsPixelRectangle)
{
    QDialog dialog;
    const ControlMap controls = BuildDialog(dialog, kTemplate);
    // Made after the build, so that it converts with the font the dialog has by then; the expected
    // pixels thus follow whatever font the machine supplies.
    const DialogUnits units(dialog.font());

    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Test \u00e9"));
    EXPECT_EQ(controls.size(), 4u);  // the static text has no id
    ASSERT_TRUE(qobject_cast<QComboBox*>(controls.at(1001)));
    // A combo box is as tall as its edit field; the 60 units are its dropped-down list's.
    const QRect combo = units.ToPixels(10, 10, 80, 60);
    EXPECT_EQ(controls.at(1001)->geometry(), QRect(combo.topLeft(), QSize(combo.width(), controls.at(1001)->sizeHint().height())));
    EXPECT_LT(controls.at(1001)->height(), combo.height());
    EXPECT_FALSE(controls.at(1002)->isEnabled());
    EXPECT_TRUE(controls.at(1003)->isHidden());

    auto* edit = qobject_cast<QLineEdit*>(controls.at(1002));
    ASSERT_NE(edit, nullptr);
    int pos = 0;
    // validate() takes its text and position by non-const reference, so both must be variables.
    QString digits = QStringLiteral("123"), letters = QStringLiteral("12a");
    EXPECT_EQ(edit->validator()->validate(digits, pos), QValidator::Acceptable);
    EXPECT_EQ(edit->validator()->validate(letters, pos), QValidator::Invalid);

    // A single & marks the shortcut letter and is not shown, while && stands for one real &.
    // "&Supplier && Co" therefore reads "Supplier & Co".
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, QStringList {QStringLiteral("Supplier & Co")});
}

TEST(BuildDialog, CancelRejectsTheDialog)
{
    QDialog dialog;
    const ControlMap controls = BuildDialog(dialog, kTemplate);
    dialog.show();
    qobject_cast<QPushButton*>(controls.at(2))->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(BuildDialog, EnterPressesTheFocusedPushButtonOrElseTheDefaultOne)
{
    const DialogTemplate okCancel = {
        201, "Enter", 200, 100, 8,
        {
            {1001, ControlKind::Edit, "", 10, 10, 80, 14, kTabStop},
            {1002, ControlKind::PushButton, "Apply", 10, 80, 50, 14, kTabStop},
            {1, ControlKind::DefPushButton, "OK", 80, 80, 50, 14, kTabStop},
            {2, ControlKind::PushButton, "Cancel", 140, 80, 50, 14, kTabStop},
        },
    };
    // A focused push button wins over the default one: with Cancel focused, Enter rejects although
    // OK is the default. The edit field is no button, so there Enter falls to OK.
    const struct {
        int focused;
        QDialog::DialogCode result;
        bool applied;
    } cases[] = {
        {1001, QDialog::Accepted, false},
        {1, QDialog::Accepted, false},
        {2, QDialog::Rejected, false},
        {1002, QDialog::Rejected, true},  // neither closes: the result stays as set before
    };
    for (const auto& c : cases) {
        QDialog dialog;
        const ControlMap controls = BuildDialog(dialog, okCancel);
        bool applied = false;
        QObject::connect(qobject_cast<QPushButton*>(controls.at(1002)), &QPushButton::clicked, [&] { applied = true; });
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        controls.at(c.focused)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), controls.at(c.focused));
        dialog.setResult(QDialog::Rejected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), c.result) << c.focused;
        EXPECT_EQ(applied, c.applied) << c.focused;
        // Accepting or rejecting hides the dialog. This tells the Cancel case, which must close,
        // from the Apply case, since both end with the result Rejected.
        EXPECT_EQ(dialog.isVisible(), c.focused == 1002) << c.focused;
    }
}
