#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

// A rubber-band box in logical units: where the drag started and the corner it has reached.
struct ZoomBox {
    QPoint start;
    QPoint corner;
};

// The zoom and pan arithmetic of a zoom view, free of widgets. The picture has a base size in
// logical units (one unit per picture pixel) and is shown at a zoomed size in device pixels;
// the client area has scroll bars when the zoomed picture does not fit. Scale arithmetic is
// single precision and sizes are truncated toward zero, so results match the original view to
// the pixel. Every zoom operation reports whether the scale or the sizes changed.
class ZoomModel {
public:
    static constexpr float kMaxScale = 4.0f;
    // A zoom box smaller than this many device pixels on both axes is a click.
    static constexpr int kMinBoxPixels = 10;

    // The client size the view has without scroll bars, and a scroll bar's thickness.
    void SetTrueClientSize(QSize size);
    void SetScrollBarExtent(int extent);

    // The picture's logical size; the zoomed size becomes the same, the scale is kept.
    bool SetZoomBaseSize(QSize logical);
    bool ZoomToBox(ZoomBox box, bool allowPointZoom);
    bool ZoomIn(std::optional<QPoint> logicalPoint, float factor);
    bool ZoomOut(std::optional<QPoint> logicalPoint, float factor);
    bool ZoomToFit();
    // Scrolls so that the logical point lies in the middle of the client area, as far as the
    // scroll range allows; the pan centre takes the unclamped device point.
    void CenterOnPoint(QPoint logical);

    // Client coordinates to logical units and back, through the current mapping.
    QPoint DeviceToLogical(QPoint client) const;
    QPoint LogicalToDevice(QPoint logical) const;
    // Where logical (0, 0) lies in the client area: minus the scroll position, or centred on
    // an axis where the zoomed picture is smaller than the client.
    QPoint ViewportOrigin() const;

    // Scrolling, clamped as the scroll bars clamp: 0 on an axis without a bar.
    QPoint ScrollPosition() const { return m_scroll; }
    QPoint ScrollLimit() const;
    void ScrollTo(QPoint position);
    void ScrollBy(QPoint delta);
    // A plain wheel event: three lines per notch on the vertical bar, else the horizontal one.
    void WheelScroll(int delta);
    bool HasHorizontalBar() const { return m_barH; }
    bool HasVerticalBar() const { return m_barV; }
    QSize ClientSize() const;

    // Panning by dragging: the pan centre absorbs any scrolling done since the last saved
    // scroll position, then follows the mouse without being clamped.
    void BeginPan(QPoint client);
    void PanTo(QPoint client);
    void SaveScrollPosition() { m_ptSavedScroll = m_scroll; }

    float Scale() const { return m_fScale; }
    bool IsFitted() const { return m_bFitted; }
    QSize BaseSize() const { return m_sizeBaseDev; }
    QSize LogicalSize() const { return m_sizeLogical; }
    QSize ZoomedSize() const { return m_sizeZoomed; }
    QPoint PanCentre() const { return m_ptPanCentre; }
    QSize PageScrollSize() const { return m_sizePage; }
    QSize LineScrollSize() const { return m_sizeLine; }

private:
    void UpdateViewSize();
    void ZoomedFromScale();
    void UpdateBars();
    void CenterOnDevicePoint(QPoint device);
    QPoint ClientCentreLogical() const;
    QSize FitKeepingRatio(QSize reference, QSize size) const;

    QSize m_trueClient;
    int m_sbExtent = 0;
    bool m_barH = false;
    bool m_barV = false;
    QPoint m_scroll;

    QSize m_sizeLogical;
    QSize m_sizeBaseDev;
    QSize m_sizeZoomed;
    QSize m_sizePage;
    QSize m_sizeLine;
    float m_fScale = 1.0f;
    bool m_bFitted = true;
    QPoint m_ptPanCentre;
    QPoint m_ptPanAnchor;
    QPoint m_ptSavedScroll;
};
