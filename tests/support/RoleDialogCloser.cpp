/*
 * A 10 ms timer looks through the top-level widgets; it also fires in the event loop a dialog runs
 * in exec(), which is how a blocked caller gets free.
 */
#include "RoleDialogCloser.h"

#include <QApplication>
#include <QDialog>

RoleDialogCloser::RoleDialogCloser()
{
    connect(&m_timer, &QTimer::timeout, this, [this] { CloseShownDialogs(); });
    m_timer.start(10);
}

void RoleDialogCloser::CloseShownDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal()) {
            m_closed.push_back(dialog->metaObject()->className());
            dialog->reject();
        }
    }
}
