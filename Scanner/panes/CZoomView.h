#pragma once

#include "panes/ZoomModel.h"

#include <QAbstractScrollArea>

#include <optional>

// A scrolling view of a picture of fixed logical size at any scale up to 4 device pixels per
// logical unit: fitted to the window, zoomed to a rubber-band box, zoomed in and out around a
// point with Ctrl and the wheel, panned by dragging. The arithmetic lives in ZoomModel; this
// class wires it to the mouse, the scroll bars and painting. A derived view draws the picture.
class CZoomView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr float kWheelFactor = 1.25f;

    explicit CZoomView(QWidget* parent = nullptr);

    void SetZoomBaseSize(int width, int height);
    bool ZoomToBox(ZoomBox box, bool allowPointZoom);
    bool ZoomIn(std::optional<QPoint> logicalPoint, float factor);
    bool ZoomOut(std::optional<QPoint> logicalPoint, float factor);
    bool ZoomToFit();
    void CenterOnPoint(QPoint logical);
    // Called after every change of scale or base size.
    virtual void ZoomChanged() {}

    const ZoomModel& Zoom() const { return m_zoom; }
    // The whole picture is fitted; a left drag then draws a zoom box, otherwise it pans.
    bool IsFitted() const { return m_zoom.IsFitted(); }
    bool IsBoxCapture() const { return m_bBoxCapture; }
    ZoomBox ZoomBoxState() const { return m_rcZoomBox; }

    // 0: the left button does nothing; 1: box zoom and panning (set by the derived view).
    int m_nZoomMode = 0;

protected:
    // Draws the picture; the model gives the mapping from logical units to the client.
    virtual void OnDraw(QPainter& painter) = 0;
    // A user action on the vertical scroll bar; by default the bar scrolls the view.
    virtual void OnVScroll(int action);
    // A user action on the horizontal scroll bar: a page is a tenth of the zoomed width.
    void OnHScroll(int action);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnLButtonDown(QPoint point);
    void OnLButtonUp();
    // A wheel event at a point of the viewport.
    void OnWheel(const QWheelEvent& event, QPoint point);
    void OnMouseWheel(bool control, int delta, QPoint point);
    // After the model changed: scroll bars, repaint and, when the scale changed, the hook.
    void Refresh(bool zoomChanged);
    void SyncScrollBars();
    void TakeClientSize();
    void TakeScrollFromBars();
    void DrawZoomBox(QPainter& painter) const;

    ZoomModel m_zoom;
    bool m_bBoxCapture = false;
    bool m_bPanning = false;
    ZoomBox m_rcZoomBox;
    bool m_syncingBars = false;
};
