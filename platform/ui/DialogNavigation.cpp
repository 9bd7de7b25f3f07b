#include "DialogNavigation.h"

#include <QWidget>

namespace {
bool IsTabStop(const QWidget& dialog, const QWidget* widget)
{
    return widget != &dialog && dialog.isAncestorOf(widget) && widget->isVisibleTo(&dialog) && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}
}

bool FocusNextControl(QWidget& dialog)
{
    QWidget* focused = dialog.focusWidget();
    QWidget* start = focused && dialog.isAncestorOf(focused) ? focused : &dialog;
    // The focus chain is circular; one round visits every widget once.
    for (QWidget* widget = start->nextInFocusChain(); widget != start; widget = widget->nextInFocusChain()) {
        if (IsTabStop(dialog, widget)) {
            // A keyboard reason makes the style draw the focus mark.
            widget->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}
