#pragma once

#include "panes/CZoomView.h"
#include "panes/PagePicture.h"

class CZoomablePreviewDoc;

// The view of a preview pane: draws the document's display image and carries out the pane's
// toolbar commands (rotate left, rotate right, toggle smoothing).
class CZoomablePreviewView : public CZoomView {
    Q_OBJECT
public:
    explicit CZoomablePreviewView(CZoomablePreviewDoc* document, QWidget* parent = nullptr);
    ~CZoomablePreviewView() override;

    CZoomablePreviewDoc* GetDocument() const { return m_pDocument; }

    void OnInitialUpdate();
    // Repaints from the document; without keepZoom the page is fitted anew.
    void UpdateView(bool keepZoom);

    // Each turns the page, saves it over its file and shows it smoothed and fitted.
    void OnRotateLeft();
    void OnRotateRight();
    void OnToggleSmoothing();
    // Carries out a toolbar command by its id; unknown ids do nothing.
    void OnCommand(int commandId);

    // The pane shows the smoothed display; the smoothing button toggles it.
    bool m_bSmooth = false;

    const PagePicture& Picture() const { return m_picture; }

protected:
    void OnDraw(QPainter& painter) override;
    // Vertical scroll-bar actions are ignored in a pane; the wheel and panning still scroll.
    void OnVScroll(int action) override;

private:
    void RotateSource(float angle);

    CZoomablePreviewDoc* m_pDocument;
    PagePicture m_picture;
};
