#pragma once

#include "CxImage.h"

#include <cstdint>
#include <memory>

class CZoomablePreviewView;

// The document of a preview pane: the page a dialog handed over (borrowed) and the pane's own
// display copy of it, plain or smoothed.
class CZoomablePreviewDoc {
public:
    CZoomablePreviewDoc() = default;
    CZoomablePreviewDoc(const CZoomablePreviewDoc&) = delete;
    CZoomablePreviewDoc& operator=(const CZoomablePreviewDoc&) = delete;

    bool OnNewDocument();
    // 800 x 900, the size of an empty pane.
    void ResetPageSize();

    // The pane's view; the document has only the one.
    CZoomablePreviewView* GetFirstView() const { return m_pView; }
    void AddView(CZoomablePreviewView* view) { m_pView = view; }
    void RemoveView(CZoomablePreviewView* view);

    int32_t m_nPageWidth = 800;
    int32_t m_nPageHeight = 900;
    std::unique_ptr<CxImage> m_pDisplayImage;
    // The dialog's page image (its page map owns it); the rotate commands turn and save it.
    CxImage* m_pSourceImage = nullptr;
    bool m_bSmoothed = false;

private:
    CZoomablePreviewView* m_pView = nullptr;
};
