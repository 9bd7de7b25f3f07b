/*
 * Paints test pages through PagePicture onto a grey image and checks single pixels, with a
 * ZoomModel giving scale and position. The cases cover the black band, shrinking, enlarging and
 * the reuse of the rendering between paints.
 */
#include "panes/PagePicture.h"

#include "PanePages.h"
#include "panes/ZoomModel.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {
// Neither black nor white, so a pixel that was never drawn can be told from ink and paper.
constexpr QRgb kBackground = 0xFF808080;

QImage Paint(PagePicture& picture, const CxImage& image, const ZoomModel& zoom, QSize client)
{
    QImage target(client, QImage::Format_RGB32);
    target.fill(kBackground);
    QPainter painter(&target);
    picture.Draw(painter, image, zoom, client);
    return target;
}

ZoomModel Model(QSize base, QSize client)
{
    ZoomModel zoom;
    // Without room for scroll bars the whole client is available, which keeps the expected
    // positions simple.
    zoom.SetScrollBarExtent(0);
    zoom.SetTrueClientSize(client);
    zoom.SetZoomBaseSize(base);
    return zoom;
}

bool IsBlack(QRgb pixel)
{
    return qGray(pixel) < 64;
}
}

TEST(PagePicture, ThePageSitsAtFiveFiveWithABlackBandAndLosesItsLastFivePixels)
{
    // Black pixels at the page's corners; scale 1, centred in a larger client.
    const CxImage page = DottedPage(40, 30, {{0, 0}, {34, 24}, {35, 25}, {39, 29}});
    const ZoomModel zoom = Model({40, 30}, {100, 100});
    PagePicture picture;
    const QImage shown = Paint(picture, page, zoom, {100, 100});
    // The page is centred: (100 - 40) / 2 = 30 and (100 - 30) / 2 = 35. Page pixel (x, y) appears
    // at origin + (x + 5, y + 5), so (34, 24) is the last one inside the 40 by 30 picture.
    const QPoint origin(30, 35);
    EXPECT_EQ(shown.pixel(origin - QPoint(1, 1)), kBackground);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(IsBlack(shown.pixel(origin + QPoint(i, 20)))) << i;  // left band
        EXPECT_TRUE(IsBlack(shown.pixel(origin + QPoint(20, i)))) << i;  // top band
    }
    EXPECT_TRUE(IsBlack(shown.pixel(origin + QPoint(5, 5))));       // page pixel (0, 0)
    EXPECT_FALSE(IsBlack(shown.pixel(origin + QPoint(6, 6))));
    EXPECT_TRUE(IsBlack(shown.pixel(origin + QPoint(39, 29))));     // page pixel (34, 24)
    // Page pixels (35, 25) and (39, 29) lie outside the picture; nothing is drawn beyond it.
    EXPECT_EQ(shown.pixel(origin + QPoint(40, 30)), kBackground);
    EXPECT_EQ(shown.pixel(origin + QPoint(44, 34)), kBackground);
}

TEST(PagePicture, ShrinkingKeepsASinglePixelOfInk)
{
    const CxImage page = DottedPage(400, 400, {{201, 203}});
    ZoomModel zoom = Model({400, 400}, {100, 100});
    zoom.ZoomToFit();
    ASSERT_EQ(zoom.Scale(), 0.25f);
    PagePicture picture;
    const QImage shown = Paint(picture, page, zoom, {100, 100});
    // Beyond the one-pixel band, exactly one device pixel is black, where the dot lands.
    std::vector<QPoint> black;
    // Starts at 1 because the band of five pixels shrinks to about one at scale 0.25. The dot is
    // expected near (51, 52), as 206 / 4 = 51 and 208 / 4 = 52.
    for (int y = 1; y < 100; ++y)
        for (int x = 1; x < 100; ++x)
            if (IsBlack(shown.pixel(x, y)))
                black.push_back({x, y});
    ASSERT_EQ(black.size(), 1u);
    EXPECT_NEAR(black[0].x(), (201 + 5) / 4, 1);
    EXPECT_NEAR(black[0].y(), (203 + 5) / 4, 1);
}

TEST(PagePicture, EnlargingRepeatsEachPixelWithoutSmoothing)
{
    const CxImage page = DottedPage(100, 100, {{10, 10}});
    ZoomModel zoom = Model({100, 100}, {400, 400});
    zoom.ZoomIn(QPoint(0, 0), 4.0f);
    ASSERT_EQ(zoom.Scale(), 4.0f);
    PagePicture picture;
    const QImage shown = Paint(picture, page, zoom, {400, 400});
    // Page pixel 10 starts at (10 + 5) * 4 = 60 and covers 60 to 63. The loop also takes in the
    // white pixel before it, so any blending at the border would show.
    for (int y = 56; y < 64; ++y) {
        for (int x = 56; x < 64; ++x) {
            const bool inside = x >= 60 && y >= 60;
            EXPECT_EQ(shown.pixel(x, y), inside ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
        }
    }
}

TEST(PagePicture, RendersOnlyTheVisiblePartOnceUntilTheViewMoves)
{
    const CxImage page = DottedPage(2000, 3000, {});
    ZoomModel zoom = Model({2000, 3000}, {300, 200});
    PagePicture picture;
    Paint(picture, page, zoom, {300, 200});
    // The cache key of a QImage changes when its content does, so an equal key means that nothing
    // was rendered again.
    const qint64 first = picture.Rendering().cacheKey();
    EXPECT_EQ(picture.Rendering().size(), QSize(295, 195));  // the band takes the rest
    Paint(picture, page, zoom, {300, 200});
    EXPECT_EQ(picture.Rendering().cacheKey(), first);

    zoom.ScrollBy({0, 50});
    Paint(picture, page, zoom, {300, 200});
    EXPECT_NE(picture.Rendering().cacheKey(), first);
    // Scrolled down by 50, the top band is out of view and the page fills all 200 rows. The left
    // band still takes 5 of the 300 columns.
    EXPECT_EQ(picture.Rendering().size(), QSize(295, 200));

    const qint64 second = picture.Rendering().cacheKey();
    // The view has not moved, so only Invalidate can cause the new rendering here.
    picture.Invalidate();
    Paint(picture, page, zoom, {300, 200});
    EXPECT_NE(picture.Rendering().cacheKey(), second);
}
