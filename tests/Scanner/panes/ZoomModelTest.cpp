/*
 * Checks the zoom and scroll arithmetic of a pane without a window. Each test gets its models from
 * one helper, drives them by steps, boxes, scrolling or panning, and compares the outcome with
 * numbers worked out by hand. Logical points are pixels of the picture and device points are
 * pixels of the client; the scale, the scroll position and a centring margin lead from one to the
 * other. Where a scroll position after a zoom or a pan is worked out, the bar extent is 0, so that
 * the client keeps its size throughout.
 */
#include "panes/ZoomModel.h"

#include <gtest/gtest.h>

namespace {
constexpr int kBar = 17;

// The model comes back at scale 1, so a test that wants a fitted start calls ZoomToFit() itself.
// The extent and the client go in before the picture, since together they decide which bars it
// needs.
ZoomModel MakeModel(QSize base, QSize trueClient, int barExtent = kBar)
{
    ZoomModel model;
    model.SetScrollBarExtent(barExtent);
    model.SetTrueClientSize(trueClient);
    model.SetZoomBaseSize(base);
    return model;
}

// The zoom in of one Ctrl+wheel-forward step: a degenerate box at the mouse point.
bool WheelForward(ZoomModel& model, QPoint logical)
{
    return model.ZoomToBox({logical, logical}, true);
}
}

TEST(ZoomModel, SevenWheelStepsFromOneEndCappedAtFour)
{
    ZoomModel model = MakeModel({800, 900}, {700, 700});
    ASSERT_EQ(model.Scale(), 1.0f);
    // Each step multiplies by 1.25, and these products are exact in a float, so plain equality
    // holds. The seventh would be 4.768 and is cut to 4.
    const float expected[] = {1.25f, 1.5625f, 1.953125f, 2.44140625f, 3.0517578125f, 3.814697265625f, 4.0f};
    for (float scale : expected) {
        EXPECT_TRUE(WheelForward(model, {400, 450}));
        EXPECT_EQ(model.Scale(), scale);
        EXPECT_FALSE(model.IsFitted());
    }
    EXPECT_EQ(model.ZoomedSize(), QSize(3200, 3600));

    // At exactly 4.0 further steps and boxes do nothing; zooming out still works.
    EXPECT_FALSE(WheelForward(model, {10, 10}));
    EXPECT_FALSE(model.ZoomToBox({{0, 0}, {400, 400}}, false));
    EXPECT_EQ(model.Scale(), 4.0f);
    EXPECT_EQ(model.ZoomedSize(), QSize(3200, 3600));
    EXPECT_TRUE(model.ZoomOut(QPoint(400, 450), 1.25f));
    // The way back starts from the capped scale, 4 / 1.25 = 3.2, and does not retrace the steps
    // up, which would give 3.81.
    EXPECT_EQ(model.Scale(), 3.2f);
    EXPECT_EQ(model.ZoomedSize(), QSize(2560, 2880));
}

TEST(ZoomModel, ZoomedSizeTruncatesTowardZero)
{
    ZoomModel model = MakeModel({2480, 3508}, {800, 900});
    model.ZoomIn(std::nullopt, 1.25f);  // 3100 x 4385
    model.ZoomIn(std::nullopt, 1.25f);  // 1.5625: 3875 x 5481.25
    EXPECT_EQ(model.ZoomedSize(), QSize(3875, 5481));
    // The scroll sizes are a tenth and a hundredth of the zoomed size, with the fraction dropped
    // here too: 387.5 gives 387 and 38.75 gives 38.
    EXPECT_EQ(model.PageScrollSize(), QSize(387, 548));
    EXPECT_EQ(model.LineScrollSize(), QSize(38, 54));
}

// The fitted size is found in whole pixels first, and the scale then follows from its width. For
// the A4 page the height decides: 900 * 2480 / 3508 = 636.3, so the width is 636 and the scale 636
// / 2480 = 0.25645, not 900 / 3508 = 0.25656.
TEST(ZoomModel, FitKeepsTheRatioAndDerivesTheScaleFromTheWidth)
{
    struct Case {
        QSize base;
        QSize trueClient;
        QSize fitted;
        float scale;
    };
    const Case cases[] = {
        {{2480, 3508}, {800, 900}, {636, 900}, 636.0f / 2480.0f},  // an A4 page in a pane
        {{800, 900}, {800, 900}, {800, 900}, 1.0f},                // equal ratios: unchanged
        {{800, 900}, {1000, 500}, {444, 500}, 444.0f / 800.0f},    // wide client: height decides
        {{800, 900}, {400, 900}, {400, 450}, 0.5f},                // tall client: width decides
        {{100, 100}, {500, 500}, {500, 500}, 5.0f},                // small picture: above 4.0
        {{1, 1}, {300, 200}, {200, 200}, 200.0f},
    };
    for (const Case& c : cases) {
        ZoomModel model = MakeModel(c.base, c.trueClient);
        model.ZoomIn(std::nullopt, 1.25f);
        EXPECT_TRUE(model.ZoomToFit());
        EXPECT_TRUE(model.IsFitted());
        EXPECT_EQ(model.ZoomedSize(), c.fitted) << c.base.width() << "x" << c.base.height();
        EXPECT_FLOAT_EQ(model.Scale(), c.scale);
        EXPECT_FALSE(model.HasHorizontalBar());
        EXPECT_FALSE(model.HasVerticalBar());
        EXPECT_EQ(model.ScrollPosition(), QPoint(0, 0));
    }
}

TEST(ZoomModel, FitKeepsTheScrollSizesOfTheLastZoom)
{
    ZoomModel model = MakeModel({2480, 3508}, {800, 900});
    EXPECT_EQ(model.PageScrollSize(), QSize(248, 350));
    model.ZoomToFit();
    // The picture is now 636 x 900, a tenth of which would be 63 x 90, but a fit leaves the scroll
    // sizes as they were.
    EXPECT_EQ(model.PageScrollSize(), QSize(248, 350));
    EXPECT_EQ(model.LineScrollSize(), QSize(24, 35));
}

TEST(ZoomModel, FittedAboveFourTheFirstZoomInMakesThePictureSmaller)
{
    ZoomModel model = MakeModel({100, 100}, {500, 500});
    model.ZoomToFit();
    ASSERT_EQ(model.Scale(), 5.0f);
    // 5 * 1.25 = 6.25 is over the cap, so the step lands on 4 and the picture shrinks from 500 to
    // 400. The call still reports that it zoomed.
    EXPECT_TRUE(WheelForward(model, {50, 50}));
    EXPECT_EQ(model.Scale(), 4.0f);
    EXPECT_EQ(model.ZoomedSize(), QSize(400, 400));
}

// One side of ten pixels is enough for a zoom, even if the other is zero, and the direction of the
// drag does not count.
TEST(ZoomModel, BoxesUnderTenDevicePixelsAreClicks)
{
    struct Case {
        ZoomBox box;
        bool zooms;
    };
    const Case cases[] = {
        {{{100, 100}, {100, 100}}, false},  // a plain click
        {{{100, 100}, {109, 109}}, false},  // 9 x 9
        {{{109, 109}, {100, 100}}, false},  // dragged up and left
        {{{100, 100}, {110, 100}}, true},   // 10 wide
        {{{100, 100}, {100, 110}}, true},   // 10 high
        {{{100, 100}, {90, 105}}, true},    // 10 wide, dragged left
    };
    for (const Case& c : cases) {
        // Fitted at scale 1: logical units are device pixels.
        ZoomModel model = MakeModel({800, 900}, {800, 900});
        model.ZoomToFit();
        ASSERT_EQ(model.Scale(), 1.0f);
        EXPECT_EQ(model.ZoomToBox(c.box, false), c.zooms);
        EXPECT_EQ(model.IsFitted(), !c.zooms);
        // A side of 10 in a client of 800 x 900 asks for a scale of 80 or 90, which the cap turns
        // into 4.
        EXPECT_EQ(model.Scale(), c.zooms ? 4.0f : 1.0f);
    }
}

// Each axis offers the client plus one over the box, and the smaller scale wins, so the whole box
// stays in view. A box of 400 x 450 gives 801 / 400 = 2.0025 against 901 / 450 = 2.0022; one of
// 600 x 100 gives 801 / 600 = 1.335 against 9.01.
TEST(ZoomModel, BoxScaleIsTheClientOverTheBoxCappedAtFour)
{
    struct Case {
        ZoomBox box;
        float scale;
        QSize zoomed;
        QPoint centre;  // the box's centre lands in the middle of the client
    };
    const Case cases[] = {
        {{{0, 0}, {400, 450}}, 901.0f / 450.0f, {1601, 1802}, {200, 225}},
        {{{400, 450}, {0, 0}}, 901.0f / 450.0f, {1601, 1802}, {200, 225}},
        {{{100, 400}, {700, 500}}, 801.0f / 600.0f, {1068, 1201}, {400, 450}},
        {{{390, 440}, {410, 470}}, 4.0f, {3200, 3600}, {400, 455}},
    };
    for (const Case& c : cases) {
        ZoomModel model = MakeModel({800, 900}, {800, 900}, 0);
        model.ZoomToFit();
        EXPECT_TRUE(model.ZoomToBox(c.box, false));
        EXPECT_EQ(model.Scale(), c.scale);
        EXPECT_EQ(model.ZoomedSize(), c.zoomed);
        const QPoint middle = model.LogicalToDevice(c.centre);
        EXPECT_NEAR(middle.x(), 400, 4);
        EXPECT_NEAR(middle.y(), 450, 4);
    }
}

TEST(ZoomModel, ABoxNearTheEdgeStopsAtTheEdge)
{
    ZoomModel model = MakeModel({800, 900}, {800, 900}, 0);
    model.ZoomToFit();
    EXPECT_TRUE(model.ZoomToBox({{10, 10}, {30, 40}}, false));
    EXPECT_EQ(model.Scale(), 4.0f);
    // The box's centre (20, 25) lies at (80, 100) at scale 4. Centring it would take a scroll
    // position of (-320, -350), which stops at 0, while the pan centre keeps the point that was
    // asked for.
    EXPECT_EQ(model.ScrollPosition(), QPoint(0, 0));
    EXPECT_EQ(model.PanCentre(), QPoint(80, 100));
}

TEST(ZoomModel, ZoomingOutPastTheClientEndsFitted)
{
    ZoomModel model = MakeModel({800, 900}, {800, 900});
    model.ZoomToFit();
    model.ZoomIn(std::nullopt, 1.25f);
    // 1000 x 1125 needs both bars, which leave 783 x 883 of the client.
    ASSERT_TRUE(model.HasVerticalBar());

    // Back at 1.0 the picture does not fit inside the client that its bars leave.
    model.ZoomOut(std::nullopt, 1.25f);
    EXPECT_EQ(model.Scale(), 1.0f);
    EXPECT_FALSE(model.IsFitted());

    // Smaller than the client on both axes: fitted instead, not smaller.
    model.ZoomOut(std::nullopt, 1.25f);
    EXPECT_TRUE(model.IsFitted());
    // A plain step would have given 0.8 and 640 x 720; the fit brings the scale back to 1.
    EXPECT_EQ(model.Scale(), 1.0f);
    EXPECT_EQ(model.ZoomedSize(), QSize(800, 900));
}

// The width of 100 lies inside the client from the start, but one axis is not enough to end in a
// fit. After five steps the height is 10000 * 0.32768 = 3276.8, still far above 400.
TEST(ZoomModel, ZoomOutHasNoLowerBoundOfItsOwnWhileAnAxisStillScrolls)
{
    ZoomModel model = MakeModel({100, 10000}, {400, 400});
    for (int i = 0; i < 5; ++i)
        model.ZoomOut(std::nullopt, 1.25f);
    EXPECT_FALSE(model.IsFitted());
    EXPECT_FLOAT_EQ(model.Scale(), 0.32768f);
    EXPECT_EQ(model.ZoomedSize(), QSize(32, 3276));
}

// One bar can bring on the other. A picture of 501 x 400 needs the horizontal bar and still fits
// in the remaining height of 483; at 501 x 490 it no longer does, so the vertical bar follows.
TEST(ZoomModel, ScrollBarsTakeRoomFromTheOtherAxis)
{
    struct Case {
        QSize base;
        QSize trueClient;
        bool barH;
        bool barV;
        QSize client;
    };
    const Case cases[] = {
        {{500, 500}, {500, 500}, false, false, {500, 500}},
        {{501, 400}, {500, 500}, true, false, {500, 483}},
        {{400, 501}, {500, 500}, false, true, {483, 500}},
        {{490, 501}, {500, 500}, true, true, {483, 483}},  // the vertical bar makes it too wide
        {{482, 501}, {500, 500}, false, true, {483, 500}},
        {{501, 490}, {500, 500}, true, true, {483, 483}},
    };
    for (const Case& c : cases) {
        const ZoomModel model = MakeModel(c.base, c.trueClient);
        EXPECT_EQ(model.HasHorizontalBar(), c.barH) << c.base.width() << "x" << c.base.height();
        EXPECT_EQ(model.HasVerticalBar(), c.barV) << c.base.width() << "x" << c.base.height();
        EXPECT_EQ(model.ClientSize(), c.client);
    }
}

TEST(ZoomModel, SmallAxisIsCentredAndDoesNotScroll)
{
    ZoomModel model = MakeModel({400, 2000}, {800, 600}, 0);
    EXPECT_FALSE(model.HasHorizontalBar());
    EXPECT_TRUE(model.HasVerticalBar());
    model.ScrollTo({300, 700});
    EXPECT_EQ(model.ScrollPosition(), QPoint(0, 700));
    // The spare width is split evenly, (800 - 400) / 2 = 200, and gives a positive origin;
    // scrolling gives a negative one.
    EXPECT_EQ(model.ViewportOrigin(), QPoint(200, -700));
    // Device x 200 is the picture's left edge: the mapping takes off the margin and adds the
    // scrolled 700.
    EXPECT_EQ(model.DeviceToLogical({200, 0}), QPoint(0, 700));
    EXPECT_EQ(model.LogicalToDevice({400, 1300}), QPoint(600, 600));
    model.ScrollTo({0, 5000});
    // The range ends at the zoomed height less the client, 2000 - 600.
    EXPECT_EQ(model.ScrollPosition(), QPoint(0, 1400));
}

TEST(ZoomModel, ZoomAroundAPointCentresIt)
{
    ZoomModel model = MakeModel({1000, 1000}, {500, 500}, 0);
    model.ZoomToFit();
    ASSERT_EQ(model.Scale(), 0.5f);
    model.ZoomIn(QPoint(600, 400), 2.0f);
    EXPECT_EQ(model.Scale(), 1.0f);
    // The point lies at (600, 400) at scale 1, and half the client is taken off each axis to
    // centre it.
    EXPECT_EQ(model.ScrollPosition(), QPoint(350, 150));
    EXPECT_EQ(model.PanCentre(), QPoint(600, 400));
    EXPECT_EQ(model.LogicalToDevice({600, 400}), QPoint(250, 250));

    // Near an edge the scroll range stops the picture; the pan centre is not clamped.
    model.CenterOnPoint({950, 10});
    EXPECT_EQ(model.ScrollPosition(), QPoint(500, 0));
    EXPECT_EQ(model.PanCentre(), QPoint(950, 10));

    // Without a point the client's middle stays in the middle.
    model.ScrollTo({100, 200});
    model.ZoomIn(std::nullopt, 2.0f);
    // The middle was (100 + 250, 200 + 250) = (350, 450). At twice the scale it lies at (700,
    // 900), less half the client (450, 650).
    EXPECT_EQ(model.ScrollPosition(), QPoint(450, 650));
}

TEST(ZoomModel, PanningPastAnEdgeKeepsMovingThePanCentre)
{
    ZoomModel model = MakeModel({1000, 1000}, {500, 500}, 0);
    model.CenterOnPoint({500, 500});
    // BeginPan() counts the scrolling since the saved position, so the two must agree here for the
    // pan to start from (500, 500).
    model.SaveScrollPosition();
    ASSERT_EQ(model.ScrollPosition(), QPoint(250, 250));

    model.BeginPan({100, 100});
    model.PanTo({-400, 100});  // 500 pixels left: the picture stops after 250
    EXPECT_EQ(model.ScrollPosition(), QPoint(500, 250));
    EXPECT_EQ(model.PanCentre(), QPoint(1000, 500));

    model.PanTo({-150, 100});  // 250 back: the overshoot is taken up first
    EXPECT_EQ(model.ScrollPosition(), QPoint(500, 250));
    model.PanTo({0, 100});
    // The pointer is now 100 left of where it began, so the pan centre is 500 + 100 = 600 and the
    // scroll position 600 - 250 = 350.
    EXPECT_EQ(model.ScrollPosition(), QPoint(350, 250));
    EXPECT_EQ(model.PanCentre(), QPoint(600, 500));
}

TEST(ZoomModel, PanTakesScrollingSinceTheLastSavedPositionIntoAccount)
{
    ZoomModel model = MakeModel({1000, 1000}, {500, 500}, 0);
    model.CenterOnPoint({500, 500});
    model.SaveScrollPosition();
    model.ScrollBy({0, 100});  // the wheel or a scroll bar
    model.BeginPan({0, 0});
    // The 100 scrolled since the save are added before the pointer moves; without them the first
    // move would throw the picture back. The ten pixels that follow make 610, less half the client
    // 360.
    EXPECT_EQ(model.PanCentre(), QPoint(500, 600));
    model.PanTo({0, -10});
    EXPECT_EQ(model.ScrollPosition(), QPoint(250, 360));
}

// The distance is held between one line and one page. With a line of 50 and a page of 500, ten
// notches ask for 30 lines or 1500 and move 500, while a delta of 8 asks for a fifth of a line and
// moves 50.
TEST(ZoomModel, PlainWheelScrollsThreeLinesPerNotchAtMostAPage)
{
    ZoomModel model = MakeModel({2000, 5000}, {500, 500}, 0);
    ASSERT_EQ(model.LineScrollSize(), QSize(20, 50));
    model.WheelScroll(-120);
    EXPECT_EQ(model.ScrollPosition(), QPoint(0, 150));
    model.WheelScroll(120);
    EXPECT_EQ(model.ScrollPosition(), QPoint(0, 0));
    model.WheelScroll(-1200);  // capped at a page
    EXPECT_EQ(model.ScrollPosition(), QPoint(0, 500));
    model.WheelScroll(-8);  // a touchpad's small delta still moves a line
    EXPECT_EQ(model.ScrollPosition(), QPoint(0, 550));

    // Only a horizontal bar: the wheel scrolls that.
    ZoomModel wide = MakeModel({5000, 400}, {500, 500}, 0);
    wide.WheelScroll(-120);
    EXPECT_EQ(wide.ScrollPosition(), QPoint(150, 0));
}

TEST(ZoomModel, SetZoomBaseSizeKeepsTheScale)
{
    ZoomModel model = MakeModel({800, 900}, {800, 900});
    model.ZoomIn(std::nullopt, 1.25f);
    model.SetZoomBaseSize({2480, 3508});
    EXPECT_EQ(model.Scale(), 1.25f);
    // The new base size becomes the zoomed size as it stands; it is not multiplied by 1.25, which
    // would give 3100 x 4385.
    EXPECT_EQ(model.ZoomedSize(), QSize(2480, 3508));
    EXPECT_EQ(model.BaseSize(), QSize(2480, 3508));
}

TEST(ZoomModel, DegenerateSizesDoNotMisbehave)
{
    ZoomModel empty = MakeModel({0, 0}, {0, 0});
    EXPECT_TRUE(empty.ZoomToFit());
    EXPECT_EQ(empty.ZoomedSize(), QSize(0, 0));
    // An empty picture has no usable scale to divide by, so the point maps to the origin.
    EXPECT_EQ(empty.DeviceToLogical({10, 10}), QPoint(0, 0));

    ZoomModel onePixel = MakeModel({1, 1}, {300, 300});
    onePixel.ZoomToFit();
    EXPECT_EQ(onePixel.Scale(), 300.0f);
    EXPECT_TRUE(WheelForward(onePixel, {0, 0}));
    // As with any fit above the cap, one step in drops straight to 4, here from 300.
    EXPECT_EQ(onePixel.Scale(), 4.0f);
    EXPECT_EQ(onePixel.ZoomedSize(), QSize(4, 4));
}
