#pragma once

class QWidget;

// Gives the focus to the control after the focused one in the dialog's tab order, wrapping
// from the last to the first, and lets its focus mark show. Controls that are hidden,
// disabled or take no tab focus are passed over. False when the dialog has no such control.
bool FocusNextControl(QWidget& dialog);
