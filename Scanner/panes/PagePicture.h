#pragma once

#include <QImage>
#include <QRect>

class CxImage;
class QPainter;
class ZoomModel;

// What a preview pane paints: the page image placed at (5, 5) inside a picture of its own
// size (so its right-most 5 columns and bottom 5 rows fall outside), the 5-pixel band at the
// left and top black, the whole shown at the view's scale. Only the part inside the client
// area is rendered, once per scale and visible area, into a 32-bit image that paints reuse:
// below scale 1 each device pixel is the darkest of the pixels it covers (black text stays
// visible), at 1 and above the nearest pixel. Nothing is smoothed on the way to the screen.
class PagePicture {
public:
    static constexpr int kPictureOffset = 5;

    // Forgets the rendering; the next Draw renders again (the image changed).
    void Invalidate();
    void Draw(QPainter& painter, const CxImage& image, const ZoomModel& zoom, QSize client);

    // The last rendering, for checks that it is reused.
    const QImage& Rendering() const { return m_rendering; }

private:
    QImage m_rendering;
    QRect m_area;  // the rendered part of the scaled image, in its own pixels
    float m_scale = 0.0f;
};
