/*
 * Keeps a picture's scale, zoomed size, scroll position and pan centre in step. Zooming by a
 * factor or box sets the scale, derives the zoomed size, recomputes scroll steps and bars, and
 * then scrolls the target point to the middle; fitting works the other way and derives the scale
 * from the size. The order matters, because the coordinate mappings and the scroll clamp read the
 * sizes and bars just computed.
 */
#include "panes/ZoomModel.h"

#include <algorithm>
#include <cmath>

namespace {
// float to int toward zero; out-of-range and NaN results are clamped instead of undefined.
int Trunc(float value)
{
    if (std::isnan(value))
        return 0;
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

int TruncScaled(int size, float scale)
{
    return Trunc(static_cast<float>(size) * scale);
}

// value * to / from, rounded to nearest as the graphics system maps coordinates.
int MapAxis(int value, int from, int to)
{
    if (from == 0)
        return 0;
    // The product is formed in double so that it cannot overflow int; 5 mapped from 800 to 300 is
    // 1.875 and gives 2.
    return static_cast<int>(std::lround(static_cast<double>(value) * to / from));
}

int Clamp(int value, int limit)
{
    // A negative limit counts as 0, since std::clamp needs ordered bounds.
    return std::clamp(value, 0, std::max(limit, 0));
}

// Lines scrolled by a wheel event: three per notch of 120, rounded, at least one.
int WheelLines(int delta)
{
    // Wheel up is negative: 120 gives -3. A delta of 10 rounds to 0 and is raised to one line
    // below, so fine wheels still scroll.
    const int lines = static_cast<int>(std::lround(-delta * 3.0 / 120.0));
    if (lines == 0 && delta != 0)
        return delta > 0 ? -1 : 1;
    return lines;
}
}

void ZoomModel::SetTrueClientSize(QSize size)
{
    // A fitted picture is not refitted here; that takes a call of ZoomToFit.
    m_trueClient = size;
    UpdateBars();
}

void ZoomModel::SetScrollBarExtent(int extent)
{
    m_sbExtent = extent;
    UpdateBars();
}

bool ZoomModel::SetZoomBaseSize(QSize logical)
{
    m_sizeLogical = logical;
    m_sizeBaseDev = logical;
    // The scale may now disagree with the zoomed size until the next zoom operation sets both.
    m_sizeZoomed = logical;
    UpdateViewSize();
    return true;
}

bool ZoomModel::ZoomToBox(ZoomBox box, bool allowPointZoom)
{
    // The exact comparison works because zooming in caps the scale with this same constant.
    if (m_fScale == kMaxScale)
        return false;
    const int left = std::min(box.start.x(), box.corner.x());
    const int right = std::max(box.start.x(), box.corner.x());
    const int top = std::min(box.start.y(), box.corner.y());
    const int bottom = std::max(box.start.y(), box.corner.y());
    const QPoint centre((left + right) / 2, (top + bottom) / 2);

    const QPoint deviceTopLeft = LogicalToDevice(QPoint(left, top));
    const QPoint deviceBottomRight = LogicalToDevice(QPoint(right, bottom));
    const int deviceWidth = deviceBottomRight.x() - deviceTopLeft.x();
    const int deviceHeight = deviceBottomRight.y() - deviceTopLeft.y();
    // The larger side decides, so a box 4 pixels wide and 200 tall still counts as a box.
    if (std::max(deviceWidth, deviceHeight) < kMinBoxPixels)
        return allowPointZoom ? ZoomIn(centre, 1.25f) : false;

    m_bFitted = false;
    const QSize client = ClientSize();
    // The smaller scale shows the whole box: 400 x 200 units in a 799 x 599 client give 2 and 3,
    // so 2 is used. A box without width yields infinity here and leaves the choice to the other
    // axis.
    const float scaleX = static_cast<float>(client.width() + 1) / static_cast<float>(right - left);
    const float scaleY = static_cast<float>(client.height() + 1) / static_cast<float>(bottom - top);
    m_fScale = std::min(std::min(scaleX, scaleY), kMaxScale);
    ZoomedFromScale();
    UpdateViewSize();
    CenterOnPoint(centre);
    return true;
}

bool ZoomModel::ZoomIn(std::optional<QPoint> logicalPoint, float factor)
{
    // Taken before the scale changes, while the mapping still describes what is on screen.
    const QPoint point = logicalPoint.value_or(ClientCentreLogical());
    m_bFitted = false;
    m_fScale = std::min(m_fScale * factor, kMaxScale);
    ZoomedFromScale();
    UpdateViewSize();
    CenterOnPoint(point);
    return true;
}

bool ZoomModel::ZoomOut(std::optional<QPoint> logicalPoint, float factor)
{
    const QPoint point = logicalPoint.value_or(ClientCentreLogical());
    m_bFitted = false;
    m_fScale = m_fScale / factor;
    ZoomedFromScale();
    const QSize client = ClientSize();
    // Once the picture is smaller than the client on both axes it is fitted instead, so zooming
    // out stops at the fitted size.
    if (client.width() > m_sizeZoomed.width() && client.height() > m_sizeZoomed.height())
        return ZoomToFit();
    UpdateViewSize();
    CenterOnPoint(point);
    return true;
}

bool ZoomModel::ZoomToFit()
{
    // Fitted to the area without bars, since a fitted picture needs none and UpdateBars then
    // removes them.
    m_sizeZoomed = FitKeepingRatio(m_sizeLogical, m_trueClient);
    m_bFitted = true;
    // Taken from the truncated width: 800 units fitted to 888 pixels give 1.11.
    m_fScale = static_cast<float>(m_sizeZoomed.width()) / static_cast<float>(m_sizeBaseDev.width());
    UpdateBars();
    return true;
}

void ZoomModel::CenterOnPoint(QPoint logical)
{
    // On a scrolled axis, adding the scroll position turns client coordinates into a distance from
    // the picture's own corner.
    const QPoint device = LogicalToDevice(logical) + m_scroll;
    CenterOnDevicePoint(device);
    m_ptPanCentre = device;
}

QPoint ZoomModel::DeviceToLogical(QPoint client) const
{
    const QPoint offset = client - ViewportOrigin();
    return QPoint(MapAxis(offset.x(), m_sizeZoomed.width(), m_sizeLogical.width()),
                  MapAxis(offset.y(), m_sizeZoomed.height(), m_sizeLogical.height()));
}

QPoint ZoomModel::LogicalToDevice(QPoint logical) const
{
    return QPoint(MapAxis(logical.x(), m_sizeLogical.width(), m_sizeZoomed.width()),
                  MapAxis(logical.y(), m_sizeLogical.height(), m_sizeZoomed.height()))
        + ViewportOrigin();
}

QPoint ZoomModel::ViewportOrigin() const
{
    const QSize client = ClientSize();
    // A 300-pixel picture in a 500-pixel client starts at 100; a larger one scrolled by 120 starts
    // at -120.
    const int x = m_sizeZoomed.width() < client.width() ? (client.width() - m_sizeZoomed.width()) / 2 : -m_scroll.x();
    const int y = m_sizeZoomed.height() < client.height() ? (client.height() - m_sizeZoomed.height()) / 2 : -m_scroll.y();
    return QPoint(x, y);
}

QPoint ZoomModel::ScrollLimit() const
{
    const QSize client = ClientSize();
    return QPoint(m_barH ? m_sizeZoomed.width() - client.width() : 0,
                  m_barV ? m_sizeZoomed.height() - client.height() : 0);
}

void ZoomModel::ScrollTo(QPoint position)
{
    const QPoint limit = ScrollLimit();
    m_scroll = QPoint(Clamp(position.x(), limit.x()), Clamp(position.y(), limit.y()));
}

void ZoomModel::ScrollBy(QPoint delta)
{
    ScrollTo(m_scroll + delta);
}

void ZoomModel::WheelScroll(int delta)
{
    const int lines = WheelLines(delta);
    // A line is a hundredth of the zoomed size, so one notch moves a 2000-pixel-high picture by 60
    // pixels.
    if (m_barV)
        ScrollBy(QPoint(0, std::min(lines * m_sizeLine.height(), m_sizePage.height())));
    else if (m_barH)
        ScrollBy(QPoint(std::min(lines * m_sizeLine.width(), m_sizePage.width()), 0));
}

QSize ZoomModel::ClientSize() const
{
    return QSize(std::max(m_trueClient.width() - (m_barV ? m_sbExtent : 0), 0),
                 std::max(m_trueClient.height() - (m_barH ? m_sbExtent : 0), 0));
}

void ZoomModel::BeginPan(QPoint client)
{
    // SaveScrollPosition must follow a pan or centring step; otherwise its scrolling is added here
    // a second time.
    m_ptPanCentre += m_scroll - m_ptSavedScroll;
    m_ptPanAnchor = client;
}

void ZoomModel::PanTo(QPoint client)
{
    // Moving the mouse right by 10 moves the centre left by 10, so the picture follows the hand.
    const QPoint centre = m_ptPanCentre + (m_ptPanAnchor - client);
    m_ptPanAnchor = client;
    CenterOnDevicePoint(centre);
    // Overwrites nothing clamped: after a drag past the edge, the mouse must come back the same
    // distance before the picture moves again.
    m_ptPanCentre = centre;
}

void ZoomModel::UpdateViewSize()
{
    m_sizePage = QSize(m_sizeZoomed.width() / 10, m_sizeZoomed.height() / 10);
    m_sizeLine = QSize(m_sizePage.width() / 10, m_sizePage.height() / 10);
    UpdateBars();
}

void ZoomModel::ZoomedFromScale()
{
    // Computed from the base size, not the previous zoomed size, so truncation errors do not pile
    // up over repeated zooms.
    m_sizeZoomed = QSize(TruncScaled(m_sizeBaseDev.width(), m_fScale), TruncScaled(m_sizeBaseDev.height(), m_fScale));
}

// Which bars the zoomed picture needs in the true client area: a bar takes room from the
// other axis, which may then need its own bar too. The scroll position is kept within range.
void ZoomModel::UpdateBars()
{
    // No room for a bar: both are dropped and the scroll position returns to the corner.
    if (m_trueClient.width() <= m_sbExtent || m_trueClient.height() <= m_sbExtent) {
        m_barH = m_barV = false;
        m_scroll = QPoint();
        return;
    }
    QSize range = m_sizeZoomed - m_trueClient;
    QPoint move = m_scroll;
    bool needH = range.width() > 0;
    if (!needH)
        move.setX(0);
    else
        range.rheight() += m_sbExtent;
    const bool needV = range.height() > 0;
    if (!needV)
        move.setY(0);
    else
        range.rwidth() += m_sbExtent;
    // The vertical bar can force a horizontal one: an 800 x 900 picture in an 810 x 600 client
    // with 16-pixel bars has ranges -10 and 300; the vertical bar makes the width range 6, so both
    // bars appear and the height range becomes 316.
    if (needV && !needH && range.width() > 0) {
        needH = true;
        range.rheight() += m_sbExtent;
    }
    if (range.width() > 0 && move.x() >= range.width())
        move.setX(range.width());
    if (range.height() > 0 && move.y() >= range.height())
        move.setY(range.height());
    m_barH = needH;
    m_barV = needV;
    m_scroll = QPoint(needH ? std::max(move.x(), 0) : 0, needV ? std::max(move.y(), 0) : 0);
}

void ZoomModel::CenterOnDevicePoint(QPoint device)
{
    const QSize client = ClientSize();
    ScrollTo(QPoint(device.x() - client.width() / 2, device.y() - client.height() / 2));
}

QPoint ZoomModel::ClientCentreLogical() const
{
    const QSize client = ClientSize();
    return DeviceToLogical(QPoint(client.width() / 2, client.height() / 2));
}

QSize ZoomModel::FitKeepingRatio(QSize reference, QSize size) const
{
    const float referenceRatio = static_cast<float>(reference.width()) / static_cast<float>(reference.height());
    const float sizeRatio = static_cast<float>(size.width()) / static_cast<float>(size.height());
    // The tighter axis fills the client: for an 800 x 900 picture, 600 x 900 gives 600 x 675,
    // while 1000 x 1000 gives 888 x 1000.
    if (sizeRatio < referenceRatio)
        return QSize(size.width(), Trunc(static_cast<float>(size.width()) / referenceRatio));
    if (sizeRatio > referenceRatio)
        return QSize(Trunc(static_cast<float>(size.height()) * referenceRatio), size.height());
    return size;
}
