/*
 * Lays a preview frame over a dialog's placeholder control, taking the placeholder's geometry
 * before the template opens its document, because the frame is created from that rectangle.
 */
#include "panes/CDFVCtrl.h"

#include "DialogTemplate.h"

CDFVCtrl::~CDFVCtrl()
{
    if (m_pTemplate)
        delete m_pTemplate->m_pFrame.data();
}

bool CDFVCtrl::CreateHostedView(QWidget* dialog, int placeholderId)
{
    m_pPlaceholder = GetDlgItem(*dialog, placeholderId);
    if (!m_pPlaceholder)
        return true;
    m_pTemplate = std::make_unique<CDFVDocTemplate>();
    m_pTemplate->m_pParentWnd = dialog;
    m_pTemplate->m_rcFrame = m_pPlaceholder->geometry();
    m_pTemplate->OpenDocumentFile(true);
    return true;
}
