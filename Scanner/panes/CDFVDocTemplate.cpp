/*
 * Keeps one document per template and builds its frame on the first open; later opens renew the
 * same document and reinitialise the view of the surviving frame.
 */
#include "panes/CDFVDocTemplate.h"

#include "panes/CZoomablePreviewView.h"
#include "MessageBox.h"
#include "app/ScannerResources.h"

CZoomablePreviewDoc* CDFVDocTemplate::OpenDocumentFile(bool makeVisible)
{
    CMainFrame* frame = m_pFrame;
    if (!m_pOnlyDoc) {
        m_pOnlyDoc = std::make_unique<CZoomablePreviewDoc>();
        frame = CreateNewFrame(m_pOnlyDoc.get());
        if (!frame) {
            ShowBox(LoadResourceString(AFX_IDP_FAILED_TO_CREATE_DOC), BoxIcon::Exclamation, BoxButtons::Ok);
            // Dropping the document lets a later call try again, as a frame is made only when
            // there is none.
            m_pOnlyDoc.reset();
            return nullptr;
        }
    }
    m_pOnlyDoc->OnNewDocument();
    if (frame) {
        frame->GetActiveView()->OnInitialUpdate();
        if (makeVisible)
            frame->show();
    }
    return m_pOnlyDoc.get();
}

CMainFrame* CDFVDocTemplate::CreateNewFrame(CZoomablePreviewDoc* document)
{
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame(IDR_MAINFRAME, m_rcFrame, m_pParentWnd, document)) {
        ShowBox("cannot load create the frame", BoxIcon::Exclamation, BoxButtons::Ok);
        return nullptr;
    }
    // The QPointer becomes null by itself if the parent deletes the frame.
    m_pFrame = frame.release();  // now a child of the parent window
    return m_pFrame;
}
