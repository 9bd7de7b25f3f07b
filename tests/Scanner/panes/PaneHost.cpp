/*
 * Builds a dialog around one placeholder and lays a preview pane over it.
 */
#include "PaneHost.h"

namespace {
const DialogTemplate kHostTemplate = {
    950, "Pane", 200, 200, 8, {{PaneHost::kPlaceholderId, ControlKind::Frame, "", 10, 10, 100, 100}}};
}

PaneHost::PaneHost(QSize placeholderSize)
{
    BuildDialog(*this, kHostTemplate);
    resize(placeholderSize + QSize(40, 40));
    m_placeholder = GetDlgItem(*this, kPlaceholderId);
    // Placed before the pane is created, because the pane takes over this geometry.
    m_placeholder->setGeometry(QRect(QPoint(20, 20), placeholderSize));
    m_pane.CreateHostedView(this, kPlaceholderId);
}
