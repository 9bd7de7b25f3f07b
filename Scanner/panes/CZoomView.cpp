#include "panes/CZoomView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

CZoomView::CZoomView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Clicks focus the view; the dialog's tab order passes it over.
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_zoom.SetScrollBarExtent(verticalScrollBar()->sizeHint().width());
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { OnVScroll(action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { OnHScroll(action); });
    // The bars belong to the view's window: a wheel over them is the view's wheel.
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
}

void CZoomView::SetZoomBaseSize(int width, int height)
{
    TakeClientSize();
    Refresh(m_zoom.SetZoomBaseSize(QSize(width, height)));
}

bool CZoomView::ZoomToBox(ZoomBox box, bool allowPointZoom)
{
    TakeClientSize();
    Refresh(m_zoom.ZoomToBox(box, allowPointZoom));
    return true;
}

bool CZoomView::ZoomIn(std::optional<QPoint> logicalPoint, float factor)
{
    TakeClientSize();
    Refresh(m_zoom.ZoomIn(logicalPoint, factor));
    return true;
}

bool CZoomView::ZoomOut(std::optional<QPoint> logicalPoint, float factor)
{
    TakeClientSize();
    Refresh(m_zoom.ZoomOut(logicalPoint, factor));
    return true;
}

bool CZoomView::ZoomToFit()
{
    TakeClientSize();
    Refresh(m_zoom.ZoomToFit());
    return true;
}

void CZoomView::CenterOnPoint(QPoint logical)
{
    TakeClientSize();
    m_zoom.CenterOnPoint(logical);
    Refresh(false);
}

void CZoomView::OnVScroll(int) {}

// The bar's page step is the client width, which sizes its thumb; a page of scrolling is not.
void CZoomView::OnHScroll(int action)
{
    QScrollBar* bar = horizontalScrollBar();
    const int page = m_zoom.PageScrollSize().width();
    if (action == QAbstractSlider::SliderPageStepAdd)
        bar->setSliderPosition(bar->value() + page);
    else if (action == QAbstractSlider::SliderPageStepSub)
        bar->setSliderPosition(bar->value() - page);
}

void CZoomView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    OnDraw(painter);
    if (m_bBoxCapture)
        DrawZoomBox(painter);
}

void CZoomView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    TakeClientSize();
    Refresh(false);
}

// A hidden view gets its resize events only when shown; its geometry is current before that.
void CZoomView::TakeClientSize()
{
    m_zoom.SetTrueClientSize(contentsRect().size());
}

void CZoomView::scrollContentsBy(int, int)
{
    TakeScrollFromBars();
}

void CZoomView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        ZoomToFit();
}

void CZoomView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_bBoxCapture && m_nZoomMode == 1) {
        m_rcZoomBox.corner = m_zoom.DeviceToLogical(point);
        viewport()->update();
    } else if (m_bPanning) {
        m_zoom.PanTo(point);
        Refresh(false);
    }
}

void CZoomView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_nZoomMode == 1)
        OnLButtonUp();
}

// The second click of a double click is no press in the view's window, which takes double
// clicks and has no handler for them. Qt delivered it as a press first: its drag is dropped.
void CZoomView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_bBoxCapture) {
        m_bBoxCapture = false;
        viewport()->update();
    }
    m_bPanning = false;
}

void CZoomView::wheelEvent(QWheelEvent* event)
{
    OnWheel(*event, event->position().toPoint());
}

// The view has no keyboard scrolling; keys go on to the dialog.
void CZoomView::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

bool CZoomView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == horizontalScrollBar() || watched == verticalScrollBar())) {
        const auto& wheel = static_cast<const QWheelEvent&>(*event);
        OnWheel(wheel, viewport()->mapFromGlobal(wheel.globalPosition()).toPoint());
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void CZoomView::OnWheel(const QWheelEvent& event, QPoint point)
{
    const QPoint angle = event.angleDelta();
    // A horizontal wheel is not a zoom; the begin and end of a touchpad gesture carry nothing.
    const bool horizontal = angle.y() == 0 && angle.x() != 0;
    const bool gestureEdge = angle.isNull() && event.phase() != Qt::NoScrollPhase;
    if (horizontal || gestureEdge)
        return;
    OnMouseWheel(event.modifiers() & Qt::ControlModifier, angle.y(), point);
}

void CZoomView::OnLButtonDown(QPoint point)
{
    if (m_nZoomMode != 1)
        return;
    if (m_zoom.IsFitted()) {
        m_bBoxCapture = true;
        const QPoint logical = m_zoom.DeviceToLogical(point);
        m_rcZoomBox = {logical, logical};
    } else {
        m_zoom.BeginPan(point);
        m_bPanning = true;
    }
}

void CZoomView::OnLButtonUp()
{
    if (m_bBoxCapture) {
        m_bBoxCapture = false;
        viewport()->update();
        ZoomToBox(m_rcZoomBox, false);
        m_zoom.SaveScrollPosition();
    }
    if (m_bPanning) {
        m_zoom.SaveScrollPosition();
        m_bPanning = false;
    }
}

// One wheel event is one step, whatever the size of its delta.
void CZoomView::OnMouseWheel(bool control, int delta, QPoint point)
{
    if (!control) {
        m_zoom.WheelScroll(delta);
        Refresh(false);
        return;
    }
    const QPoint logical = m_zoom.DeviceToLogical(point);
    if (delta > 0) {
        m_rcZoomBox = {logical, logical};
        ZoomToBox(m_rcZoomBox, true);
    } else {
        ZoomOut(logical, kWheelFactor);
    }
    m_zoom.SaveScrollPosition();
}

void CZoomView::Refresh(bool zoomChanged)
{
    SyncScrollBars();
    viewport()->update();
    if (zoomChanged)
        ZoomChanged();
}

void CZoomView::SyncScrollBars()
{
    m_syncingBars = true;
    setHorizontalScrollBarPolicy(m_zoom.HasHorizontalBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(m_zoom.HasVerticalBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QPoint limit = m_zoom.ScrollLimit();
    const QSize client = m_zoom.ClientSize();
    const QPoint position = m_zoom.ScrollPosition();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, limit.x());
    horizontal->setPageStep(client.width());
    horizontal->setSingleStep(std::max(m_zoom.LineScrollSize().width(), 1));
    horizontal->setValue(position.x());
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, limit.y());
    vertical->setPageStep(client.height());
    vertical->setSingleStep(std::max(m_zoom.LineScrollSize().height(), 1));
    vertical->setValue(position.y());
    m_syncingBars = false;
}

void CZoomView::TakeScrollFromBars()
{
    if (m_syncingBars)
        return;
    m_zoom.ScrollTo(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    viewport()->update();
}

// A dashed line that inverts what lies under it.
void CZoomView::DrawZoomBox(QPainter& painter) const
{
    const QPoint start = m_zoom.LogicalToDevice(m_rcZoomBox.start);
    const QPoint corner = m_zoom.LogicalToDevice(m_rcZoomBox.corner);
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygon({start, QPoint(corner.x(), start.y()), corner, QPoint(start.x(), corner.y()), start}));
    painter.restore();
}
