/*
 * Checks the order in which FocusNextControl moves the focus through a dialog built from a
 * template. Each test shows its dialog, arranges where the focus starts, and then checks the
 * return value and, where a control can take it, the new focus widget.
 */
#include "DialogNavigation.h"
#include "DialogTemplate.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

namespace {
const DialogTemplate kTemplate = {
    901, "Tab order", 200, 100, 8,
    {
        {20, ControlKind::Edit, "", 10, 10, 60, 12, kTabStop},
        {IDC_STATIC, ControlKind::Text, "Label", 10, 30, 60, 8},
        {21, ControlKind::PushButton, "Hidden", 80, 10, 40, 14, kTabStop | kHidden},
        {22, ControlKind::PushButton, "Off", 80, 30, 40, 14, kTabStop | kDisabled},
        {23, ControlKind::CheckBox, "Check", 80, 50, 60, 10, kTabStop},
        {24, ControlKind::PushButton, "Last", 140, 70, 40, 14, kTabStop},
    },
};
}

TEST(DialogNavigation, EnterOrderFollowsTheTemplateSkippingHiddenAndDisabledAndWraps)
{
    QDialog dialog;
    const ControlMap controls = BuildDialog(dialog, kTemplate);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    controls.at(20)->setFocus();
    ASSERT_EQ(dialog.focusWidget(), controls.at(20));

    // From 20 the label, the hidden 21 and the disabled 22 are passed over, which gives 23. After
    // 24 the search wraps to 20, and the second 23 shows that the next round skips the same rows.
    const int expected[] = {23, 24, 20, 23};
    for (int id : expected) {
        EXPECT_TRUE(FocusNextControl(dialog));
        EXPECT_EQ(dialog.focusWidget(), controls.at(id)) << id;
    }
}

TEST(DialogNavigation, WithoutFocusTheFirstTabStopGetsIt)
{
    QDialog dialog;
    const ControlMap controls = BuildDialog(dialog, kTemplate);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Focus on the dialog itself means that no control is the starting point.
    dialog.setFocus();
    EXPECT_TRUE(FocusNextControl(dialog));
    EXPECT_EQ(dialog.focusWidget(), controls.at(20));
}

TEST(DialogNavigation, ADialogWithoutTabStopsKeepsItsFocus)
{
    QDialog dialog;
    BuildDialog(dialog, {902, "Empty", 100, 50, 8, {{IDC_STATIC, ControlKind::Text, "Only text", 5, 5, 50, 8}}});
    dialog.show();
    EXPECT_FALSE(FocusNextControl(dialog));
}
