/*
 * Sets the 800 x 900 page size of an empty pane and forgets the view only when the departing view
 * is the registered one.
 */
#include "panes/CZoomablePreviewDoc.h"

bool CZoomablePreviewDoc::OnNewDocument()
{
    ResetPageSize();
    return true;
}

void CZoomablePreviewDoc::ResetPageSize()
{
    m_nPageWidth = 800;
    m_nPageHeight = 900;
}

void CZoomablePreviewDoc::RemoveView(CZoomablePreviewView* view)
{
    if (m_pView == view)
        m_pView = nullptr;
}
