/*
 * Fills a pane's document from a page image and writes changed pages back to disk. The source is
 * borrowed while the display image is an owned copy, so smoothing never alters the page that gets
 * saved. The document is updated first and the view told afterwards, because the view reads the
 * new page size from it.
 */
#include "panes/PreviewImage.h"

#include "AtomicWrite.h"
#include "panes/CZoomablePreviewDoc.h"
#include "panes/CZoomablePreviewView.h"
#include "CxImage.h"
#include "WaitCursor.h"

namespace {
// The weights add up to 16, the divisor, so evenly coloured areas keep their brightness.
constexpr int32_t kSmoothingKernel[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
constexpr int32_t kSmoothingDivisor = 16;

void TakePageSize(CZoomablePreviewDoc& document)
{
    document.m_nPageWidth = static_cast<int32_t>(document.m_pDisplayImage->GetWidth());
    document.m_nPageHeight = static_cast<int32_t>(document.m_pDisplayImage->GetHeight());
}

void ShowImage(CxImage& image, CZoomablePreviewDoc& document, bool smooth)
{
    // Any image other than the display copy becomes the new source, even the same source again, so
    // a turned page is copied afresh.
    if (&image != document.m_pDisplayImage.get()) {
        document.m_pSourceImage = &image;
        document.m_pDisplayImage = std::make_unique<CxImage>(image);
        document.m_bSmoothed = false;
    } else if (!smooth) {
        // A plain show of the page already shown copies it anew.
        document.m_pDisplayImage = std::make_unique<CxImage>(*document.m_pSourceImage);
        document.m_bSmoothed = false;
    }
    // The flag keeps an already smoothed copy from being filtered a second time.
    if (smooth && !document.m_bSmoothed) {
        const WaitCursor wait;
        document.m_pDisplayImage->IncreaseBppFiltered(24, kSmoothingKernel, 3, kSmoothingDivisor, 0);
        document.m_bSmoothed = true;
    }
    TakePageSize(document);
}

void ClearImage(CZoomablePreviewDoc& document)
{
    // The smoothed flag may stay set: with no display image, the next page takes the copying
    // branch, which clears it.
    document.ResetPageSize();
    document.m_pDisplayImage.reset();
    document.m_pSourceImage = nullptr;
}
}

void SetPreviewImage(CxImage* image, CZoomablePreviewDoc* document, bool smooth, bool keepZoom)
{
    if (image)
        ShowImage(*image, *document, smooth);
    else
        ClearImage(*document);
    if (CZoomablePreviewView* view = document->GetFirstView()) {
        view->m_bSmooth = smooth;
        view->UpdateView(keepZoom);
    }
}

bool SaveOverRecordedFile(CxImage& image)
{
    const std::string path = image.GetFileName();
    if (path.empty())
        return false;
    return WriteFileAtomically(path, [&image](FILE* file) { return image.Encode(file, CXIMAGE_FORMAT_TIF); });
}
