#pragma once

#include "panes/CMainFrame.h"
#include "panes/CZoomablePreviewDoc.h"

#include <QPointer>
#include <QRect>

#include <memory>

// The single-document template of a preview pane: it keeps the pane's one document and makes
// its frame as a child of the dialog at a given rectangle instead of as a main window.
class CDFVDocTemplate {
public:
    CDFVDocTemplate() = default;
    CDFVDocTemplate(const CDFVDocTemplate&) = delete;
    CDFVDocTemplate& operator=(const CDFVDocTemplate&) = delete;

    // The document made new, or the existing one renewed in the frame made before; null when
    // the frame cannot be made (after a message).
    CZoomablePreviewDoc* OpenDocumentFile(bool makeVisible);
    CMainFrame* CreateNewFrame(CZoomablePreviewDoc* document);

    CZoomablePreviewDoc* GetDocument() const { return m_pOnlyDoc.get(); }

    QWidget* m_pParentWnd = nullptr;
    // The frame's rectangle in the parent's client coordinates.
    QRect m_rcFrame;
    // The frame made by CreateNewFrame; the dialog owns it as its child.
    QPointer<CMainFrame> m_pFrame;

private:
    std::unique_ptr<CZoomablePreviewDoc> m_pOnlyDoc;
};
