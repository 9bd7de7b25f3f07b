/*
 * Drives the preview view with Qt events and checks that the view, its scroll bars and its zoom
 * model agree. The fixture shows a host window and puts a page into its document, after which the
 * view is fitted. The tests send wheel, mouse and key events, or trigger the bars, and read the
 * result from the model straight away. A left drag has two meanings that depend on the state: it
 * draws a zoom box while the page is fitted and pans once it is zoomed in.
 */
#include "PaneHost.h"
#include "PanePages.h"
#include "panes/PreviewImage.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {
class ZoomViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shown before the page is set, so that the layout has given the viewport its size by the
        // time the page is fitted.
        m_host.show();
        SetPreviewImage(&m_page, m_host.Document(), false, false);
    }
    CZoomablePreviewView* View() const { return m_host.View(); }
    QWidget* Viewport() const { return View()->viewport(); }
    const ZoomModel& Zoom() const { return View()->Zoom(); }

    // An angle of 120 is one notch, positive when the wheel turns away from the user. sendEvent()
    // returns after the event is handled, so the caller can check the model at once.
    void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase = Qt::NoScrollPhase,
               QPointF at = QPointF(100, 100))
    {
        QWheelEvent event(at, Viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, phase, false);
        QApplication::sendEvent(Viewport(), &event);
    }
    // The pointer jumps to its end point in a single move before the release, so a box or a pan
    // has just that one move to go by.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(Viewport(), to);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
    }

    PaneHost m_host{QSize(400, 450)};
    CxImage m_page = DottedPage(1000, 1400, {{500, 700}});
};
}

TEST_F(ZoomViewTest, CtrlWheelForwardZoomsInOneStepPerEventUpToFour)
{
    ASSERT_TRUE(View()->IsFitted());
    float expected = Zoom().Scale();
    // The expected value goes through the same float product and cap step by step, so equality can
    // be exact. Twelve steps multiply by about 14.55, so ending at 4 takes a fitted scale of at
    // least 0.275.
    for (int step = 0; step < 12; ++step) {
        Wheel(QPoint(0, step % 2 ? 120 : 960), Qt::ControlModifier);  // the delta's size does not matter
        expected = std::min(expected * 1.25f, 4.0f);
        EXPECT_EQ(Zoom().Scale(), expected) << step;
        EXPECT_FALSE(View()->IsFitted());
    }
    EXPECT_EQ(Zoom().Scale(), 4.0f);
}

TEST_F(ZoomViewTest, CtrlWheelBackwardOrWithoutDeltaZoomsOut)
{
    Wheel(QPoint(0, 120), Qt::ControlModifier);
    Wheel(QPoint(0, 120), Qt::ControlModifier);
    Wheel(QPoint(0, 120), Qt::ControlModifier);
    const float zoomed = Zoom().Scale();
    Wheel(QPoint(0, 0), Qt::ControlModifier);
    EXPECT_EQ(Zoom().Scale(), zoomed / 1.25f);
    Wheel(QPoint(0, -120), Qt::ControlModifier);
    // Divided twice, once per event, so that the rounding matches; a single division by 1.5625
    // could differ in the last bit.
    EXPECT_EQ(Zoom().Scale(), zoomed / 1.25f / 1.25f);
    // Out past the window: fitted again.
    for (int i = 0; i < 4; ++i)
        Wheel(QPoint(0, -120), Qt::ControlModifier);
    // Three steps in and six out in all would end below the fitted scale, but the view stops at
    // the fit.
    EXPECT_TRUE(View()->IsFitted());
}

// The first two events carry the same zero delta that zooms out when there is no scroll phase, so
// the phase has to tell them apart. The third has a sideways delta alone, and its vertical zero
// must not pass for a step backwards.
TEST_F(ZoomViewTest, TouchpadGestureEdgesAndHorizontalWheelsDoNothing)
{
    const float fitted = Zoom().Scale();
    Wheel(QPoint(0, 0), Qt::ControlModifier, Qt::ScrollBegin);
    Wheel(QPoint(0, 0), Qt::ControlModifier, Qt::ScrollEnd);
    Wheel(QPoint(120, 0), Qt::ControlModifier);
    EXPECT_EQ(Zoom().Scale(), fitted);
    EXPECT_TRUE(View()->IsFitted());
}

TEST_F(ZoomViewTest, PlainWheelScrolls)
{
    View()->ZoomIn(std::nullopt, 2.0f);
    // The page's corner cannot reach the middle, so the scroll position stops at 0 and the
    // distance can be read off directly.
    View()->CenterOnPoint(QPoint(0, 0));
    const int line = Zoom().LineScrollSize().height();
    Wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(Zoom().ScrollPosition().y(), 3 * line);
    EXPECT_EQ(View()->verticalScrollBar()->value(), 3 * line);
}

// The model works out the bars and the client by itself, while Qt lays out the real widgets. If
// the two differed, mouse points and scroll ranges would be reckoned for a viewport of another
// size.
TEST_F(ZoomViewTest, TheViewportIsTheClientTheModelReckonsWith)
{
    auto check = [this](const char* state) {
        EXPECT_EQ(Viewport()->size(), Zoom().ClientSize()) << state;
        EXPECT_EQ(View()->horizontalScrollBar()->isVisible(), Zoom().HasHorizontalBar()) << state;
        EXPECT_EQ(View()->verticalScrollBar()->isVisible(), Zoom().HasVerticalBar()) << state;
    };
    check("fitted");
    View()->ZoomIn(std::nullopt, 1.25f);
    check("zoomed");
    View()->ZoomIn(std::nullopt, 4.0f);
    check("at four");
    View()->ZoomToFit();
    check("fitted again");
}

TEST_F(ZoomViewTest, ADragUnderTenPixelsIsAClickAndALargerOneZoomsToTheBox)
{
    Drag(QPoint(100, 100), QPoint(109, 109));
    EXPECT_TRUE(View()->IsFitted());
    // A click has to end the capture as well, or later moves would go on stretching a box.
    EXPECT_FALSE(View()->IsBoxCapture());
    Drag(QPoint(100, 100), QPoint(100, 100));
    EXPECT_TRUE(View()->IsFitted());

    Drag(QPoint(100, 100), QPoint(160, 150));
    EXPECT_FALSE(View()->IsFitted());
    EXPECT_GT(Zoom().Scale(), 1.0f);
}

TEST_F(ZoomViewTest, TheZoomBoxIsDrawnDashedAndInvertedWhileDragging)
{
    // Taken in the same fitted state as the second picture, so the two can be compared pixel by
    // pixel.
    const QImage before = Viewport()->grab().toImage();
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(40, 60));
    QTest::mouseMove(Viewport(), QPoint(240, 200));
    ASSERT_TRUE(View()->IsBoxCapture());
    const QImage during = Viewport()->grab().toImage();
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(240, 200));

    // Along the top edge some pixels are inverted (the dashes) and some are not (the gaps).
    int inverted = 0;
    int kept = 0;
    // The press was at y 60, so this row is the box's top edge. The edge runs from x 40 to 240,
    // and the loop stays 20 pixels clear of both corners.
    for (int x = 60; x < 220; ++x) {
        const QRgb was = before.pixel(x, 60);
        const QRgb now = during.pixel(x, 60);
        if (now == was)
            ++kept;
        else if (qRed(now) == 255 - qRed(was))
            ++inverted;
    }
    EXPECT_GT(inverted, 40);
    EXPECT_GT(kept, 20);
    EXPECT_EQ(during.pixel(140, 130), before.pixel(140, 130));  // inside the box: untouched
}

TEST_F(ZoomViewTest, RightButtonFitsAndADragPansWhenZoomed)
{
    // The wheel zooms around the pointer, so using the middle keeps the view away from the page's
    // edges and leaves the drag below room to move.
    const QPointF middle = QRectF(Viewport()->rect()).center();
    for (int step = 0; step < 3; ++step)
        Wheel(QPoint(0, 120), Qt::ControlModifier, Qt::NoScrollPhase, middle);
    const QPoint start = Zoom().ScrollPosition();
    ASSERT_GT(start.x(), 50);
    ASSERT_GT(start.y(), 30);
    Drag(QPoint(200, 200), QPoint(150, 170));
    // The picture follows the pointer 50 to the left and 30 up, so the scroll position grows by
    // the same amounts.
    EXPECT_EQ(Zoom().ScrollPosition(), start + QPoint(50, 30));
    EXPECT_FALSE(View()->IsFitted());

    QTest::mouseClick(Viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(View()->IsFitted());
}

TEST_F(ZoomViewTest, ThePaneIgnoresItsVerticalScrollBar)
{
    View()->ZoomIn(QPoint(500, 700), 2.0f);
    const QPoint start = Zoom().ScrollPosition();
    QScrollBar* vertical = View()->verticalScrollBar();
    ASSERT_TRUE(vertical->isVisible());
    // Acts like a click beside the thumb. The bar's value must return to the model's position, or
    // the thumb would no longer show where the page is.
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(vertical->value(), start.y());
    EXPECT_EQ(Zoom().ScrollPosition(), start);

    // The horizontal bar does move the page, and the model and the bar must end at the same value.
    View()->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(Zoom().ScrollPosition().x(), start.x());
    EXPECT_EQ(Zoom().ScrollPosition().x(), View()->horizontalScrollBar()->value());
}

TEST_F(ZoomViewTest, TheHorizontalBarPagesByATenthOfTheZoomedWidth)
{
    View()->ZoomIn(QPoint(500, 700), 2.0f);
    QScrollBar* horizontal = View()->horizontalScrollBar();
    const int page = Zoom().PageScrollSize().width();
    const int line = Zoom().LineScrollSize().width();
    ASSERT_EQ(page, Zoom().ZoomedSize().width() / 10);
    // Qt's own page step here is the viewport's width, so the test can tell the two distances
    // apart only while they differ.
    ASSERT_NE(page, Viewport()->width());
    // Starting from the middle of the page leaves room on both sides, so no step is cut short by
    // the scroll range.
    const int start = Zoom().ScrollPosition().x();
    struct Step {
        QAbstractSlider::SliderAction action;
        int move;
    };
    const Step steps[] = {{QAbstractSlider::SliderPageStepAdd, page},
                          {QAbstractSlider::SliderPageStepSub, -page},
                          {QAbstractSlider::SliderPageStepSub, -page},
                          {QAbstractSlider::SliderSingleStepAdd, line},
                          {QAbstractSlider::SliderSingleStepSub, -line}};
    int expected = start;
    for (const Step& step : steps) {
        horizontal->triggerAction(step.action);
        expected += step.move;
        EXPECT_EQ(Zoom().ScrollPosition().x(), expected) << step.action;
        EXPECT_EQ(horizontal->value(), expected) << step.action;
    }
    // The thumb still shows the client's share of the picture.
    EXPECT_EQ(horizontal->pageStep(), Viewport()->width());
}

// A Qt scroll area by itself moves its bars on the arrow and page keys, which the view has to
// prevent. Starting in the middle matters: at an edge, a key pointing outwards would pass without
// proving anything.
TEST_F(ZoomViewTest, KeysDoNotScrollTheView)
{
    View()->ZoomIn(QPoint(500, 700), 2.0f);
    const QPoint start = Zoom().ScrollPosition();
    View()->setFocus();
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp,
                        Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(View(), key);
        EXPECT_EQ(Zoom().ScrollPosition(), start) << key;
        EXPECT_EQ(View()->horizontalScrollBar()->value(), start.x()) << key;
    }
}

// A Qt scroll bar handles wheel events itself, so these go to the bar and not to the viewport.
// Over the horizontal bar the page must still move down, not sideways, so that the wheel does the
// same wherever the pointer is.
TEST_F(ZoomViewTest, AWheelOverAScrollBarIsTheViewsWheel)
{
    View()->ZoomIn(QPoint(500, 700), 2.0f);
    View()->CenterOnPoint(QPoint(0, 0));
    const int line = Zoom().LineScrollSize().height();
    auto wheelOver = [](QWidget* bar, int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at = QRectF(bar->rect()).center();
        QWheelEvent event(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &event);
    };
    // Plain: the page scrolls down three lines, over either bar.
    wheelOver(View()->verticalScrollBar(), -120, Qt::NoModifier);
    EXPECT_EQ(Zoom().ScrollPosition(), QPoint(0, 3 * line));
    wheelOver(View()->horizontalScrollBar(), -120, Qt::NoModifier);
    EXPECT_EQ(Zoom().ScrollPosition(), QPoint(0, 6 * line));
    // With Ctrl: one zoom step.
    const float scale = Zoom().Scale();
    wheelOver(View()->verticalScrollBar(), 120, Qt::ControlModifier);
    EXPECT_EQ(Zoom().Scale(), scale * 1.25f);
}

TEST_F(ZoomViewTest, TheSecondPressOfADoubleClickStartsNoBoxAndNoPan)
{
    // What a double click delivers: press, release, press, double click; then the user drags.
    auto doubleClickThenDrag = [this](QPoint at, QPoint to) {
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, Viewport()->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        // Sent by hand after the second press, so that whatever that press began must be gone
        // before the move below.
        QApplication::sendEvent(Viewport(), &second);
        QTest::mouseMove(Viewport(), to);
        EXPECT_FALSE(View()->IsBoxCapture());
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
    };
    // 100 x 120 pixels would be ample for a zoom box, so a view that is still fitted shows that
    // none was taken.
    doubleClickThenDrag(QPoint(100, 100), QPoint(200, 220));
    EXPECT_TRUE(View()->IsFitted());

    View()->ZoomIn(QPoint(500, 700), 2.0f);
    const QPoint start = Zoom().ScrollPosition();
    // Zoomed in, the same drag would pan by (50, 30) if the second press had started one.
    doubleClickThenDrag(QPoint(200, 200), QPoint(150, 170));
    EXPECT_EQ(Zoom().ScrollPosition(), start);
}

TEST_F(ZoomViewTest, TheLeftButtonDoesNothingBeforeTheFirstUpdate)
{
    // Declared before the view, which holds a pointer to it, so that it is destroyed after the
    // view.
    CZoomablePreviewDoc document;
    CZoomablePreviewView view(&document);
    view.resize(300, 300);
    view.show();
    EXPECT_EQ(view.m_nZoomMode, 0);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(view.viewport(), QPoint(200, 200));
    EXPECT_FALSE(view.IsBoxCapture());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    // The mode changes from 0 to 1 here; until then the drag above, 190 pixels each way, has no
    // effect.
    view.OnInitialUpdate();
    EXPECT_EQ(view.m_nZoomMode, 1);
}
