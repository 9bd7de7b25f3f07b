/*
 * Tests a preview pane as a finished widget: where its frame lies, the empty state it starts in,
 * its toolbar and caption, and what happens when it is opened again or cannot be made. The tests
 * with a pane use PaneHost and reach the frame, view and document through it. The two failure
 * tests build the template or the control directly, since PaneHost has a valid parent and
 * placeholder.
 */
#include "panes/CDFVCtrl.h"
#include "panes/CZoomablePreviewView.h"
#include "PaneHost.h"
#include "app/ScannerResources.h"
#include "panes/ToolbarImages.h"

#include "BoxRecorder.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(Pane, LiesExactlyOverItsPlaceholderAsASibling)
{
    PaneHost host;
    CMainFrame* frame = host.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &host);
    EXPECT_EQ(frame->geometry(), host.m_placeholder->geometry());
    EXPECT_EQ(host.m_pane.m_pTemplate->m_rcFrame, host.m_placeholder->geometry());
    EXPECT_EQ(host.m_pane.m_pPlaceholder, host.m_placeholder);
    EXPECT_EQ(frame->windowTitle(), "Sample");
    // Stacked above the placeholder, which stays underneath.
    host.show();
    // childAt returns the topmost child at a point, so getting the placeholder here would mean
    // that it covers the pane.
    EXPECT_NE(host.childAt(host.m_placeholder->geometry().center()), host.m_placeholder);
    EXPECT_TRUE(host.m_placeholder->isVisible());
}

TEST(Pane, StartsEmptyFittedToAnEightHundredByNineHundredPage)
{
    PaneHost host(QSize(400, 450));
    host.show();
    CZoomablePreviewDoc* document = host.Document();
    EXPECT_EQ(document->m_nPageWidth, 800);
    EXPECT_EQ(document->m_nPageHeight, 900);
    EXPECT_EQ(document->m_pDisplayImage, nullptr);
    EXPECT_EQ(document->m_pSourceImage, nullptr);
    EXPECT_EQ(document->GetFirstView(), host.View());
    EXPECT_TRUE(host.View()->IsFitted());
    EXPECT_EQ(host.View()->m_nZoomMode, 1);
    EXPECT_EQ(host.View()->Zoom().LogicalSize(), QSize(800, 900));
    const QSize client = host.View()->viewport()->size();
    const QSize fitted = host.View()->Zoom().ZoomedSize();
    // A fitted page fills the client area in one direction and stays inside it in the other. In a
    // client area of 390 x 400 the height decides: 400 / 900 gives a picture about 355 wide.
    EXPECT_TRUE(fitted.width() == client.width() || fitted.height() == client.height());
    EXPECT_LE(fitted.width(), client.width());
    EXPECT_LE(fitted.height(), client.height());
}

TEST(Pane, ToolbarHasFourButtonsTheLastPressedAndInert)
{
    PaneHost host;
    host.show();
    CMainFrame* frame = host.Frame();
    for (int i = 0; i < CMainFrame::kButtonCount; ++i) {
        ASSERT_NE(frame->GetButton(i), nullptr);
        EXPECT_EQ(frame->GetButton(i)->iconSize(), QSize(32, 25));
        EXPECT_TRUE(frame->GetButton(i)->text().isEmpty());
        EXPECT_EQ(frame->GetButton(i)->focusPolicy(), Qt::NoFocus);
    }
    QToolButton* caption = frame->GetButton(CMainFrame::kCaptionButton);
    EXPECT_TRUE(caption->isChecked());
    frame->SetCaption("  page");
    // A click would switch an ordinary checkable button off. This one has to stay pressed and
    // leave both the caption and the document alone.
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(caption->isChecked());
    EXPECT_EQ(frame->GetCaption(), "  page");
    EXPECT_EQ(host.Document()->m_pDisplayImage, nullptr);
}

TEST(Pane, CaptionKeepsLeadingBlanksAndAmpersands)
{
    PaneHost host;
    CMainFrame* frame = host.Frame();
    frame->SetCaption("   Smith & Sons \xE9");
    EXPECT_EQ(frame->GetCaption(), "   Smith & Sons \xE9");
    // Qt takes a single ampersand in a button's text as a shortcut mark, so it is doubled on the
    // button while GetCaption still returns one. The byte E9 shows as an accented e, which is C3
    // A9 in UTF-8.
    EXPECT_EQ(frame->GetButton(3)->text(), QString::fromUtf8("   Smith && Sons \xC3\xA9"));
    frame->SetCaption("");
    EXPECT_EQ(frame->GetCaption(), "");
}

TEST(Pane, ACaptionWiderThanThePaneIsCutOffAtItsEdgeNotShortened)
{
    // The same caption in a narrow and a wide pane: the narrow one shows the wide one's left
    // part, blanks and all, with no ellipsis anywhere.
    const std::string caption = std::string(40, ' ') + "2014-03-05 14-07-09-001";
    PaneHost narrow(QSize(300, 200));
    PaneHost wide(QSize(900, 200));
    QImage shown[2];
    for (PaneHost* host : {&narrow, &wide}) {
        host->show();
        host->Frame()->SetCaption(caption);
        // Lets the pending layout and paint work finish, so that the grab shows the new caption at
        // the button's final width.
        QApplication::processEvents();
        // The comparison serves as the index: 0 for the narrow pane, 1 for the wide one.
        shown[host == &wide] = host->Frame()->GetButton(CMainFrame::kCaptionButton)->grab().toImage();
    }
    QToolButton* narrowButton = narrow.Frame()->GetButton(CMainFrame::kCaptionButton);
    const int shownWidth = narrowButton->width();
    // The comparison below proves something only if the caption really is too wide for the narrow
    // button.
    ASSERT_LT(shownWidth, narrowButton->sizeHint().width());
    ASSERT_EQ(shown[0].height(), shown[1].height());
    ASSERT_GT(shown[1].width(), shownWidth);
    const int compared = shownWidth - 4;  // the narrow one's right border is cut off
    EXPECT_EQ(shown[0].copy(0, 0, compared, shown[0].height()), shown[1].copy(0, 0, compared, shown[1].height()));
}

TEST(Pane, ButtonImagesSitOnTheFaceAndTheArrowsTurnOppositeWays)
{
    const QImage left = RotateLeftImage().toImage();
    const QImage right = RotateRightImage().toImage();
    const QImage smoothing = SmoothingImage().toImage();
    for (const QImage* image : {&left, &right, &smoothing}) {
        ASSERT_EQ(image->size(), QSize(kButtonImageWidth, kButtonImageHeight));
        EXPECT_EQ(qAlpha(image->pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image->pixel(31, 24)), 0);
    }
    // The heads at twelve o'clock point the way of the turn: left for anticlockwise.
    auto ink = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
    EXPECT_TRUE(ink(left, 14, 4));
    EXPECT_FALSE(ink(left, 18, 4));
    EXPECT_TRUE(ink(right, 18, 4));
    EXPECT_FALSE(ink(right, 14, 4));
    // The smoothing circle: black on the left, white on the right.
    EXPECT_EQ(qGray(smoothing.pixel(12, 12)), 0);
    EXPECT_EQ(qGray(smoothing.pixel(20, 12)), 255);
    EXPECT_EQ(BlankImage().toImage().pixel(16, 12), qRgb(255, 255, 255));
}

TEST(Pane, OpeningAgainReusesTheDocumentAndTheFrame)
{
    PaneHost host;
    CDFVDocTemplate& pTemplate = *host.m_pane.m_pTemplate;
    CZoomablePreviewDoc* document = pTemplate.GetDocument();
    CMainFrame* frame = pTemplate.m_pFrame;
    // Leaves the fitted state first, so that the check at the end shows that opening again fits
    // the page anew.
    host.View()->ZoomIn(std::nullopt, 1.25f);
    EXPECT_EQ(pTemplate.OpenDocumentFile(true), document);
    EXPECT_EQ(pTemplate.m_pFrame, frame);
    // A second frame made by mistake would stay a child of the host and be counted here, even if
    // the template still pointed to the first.
    EXPECT_EQ(host.findChildren<CMainFrame*>().size(), 1);
    EXPECT_TRUE(host.View()->IsFitted());
}

TEST(Pane, AFrameThatCannotBeMadeIsReportedTwice)
{
    BoxRecorder boxes;
    CDFVDocTemplate pTemplate;  // no parent window to be a child of
    // The failed frame brings the first message and the failed document the second. Neither a
    // frame nor a document is left behind in the template.
    EXPECT_EQ(pTemplate.OpenDocumentFile(true), nullptr);
    EXPECT_EQ(pTemplate.m_pFrame, nullptr);
    EXPECT_EQ(pTemplate.GetDocument(), nullptr);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"cannot load create the frame", "Failed to create empty document."}));
    EXPECT_EQ(boxes.Boxes()[0].icon, BoxIcon::Exclamation);
}

TEST(Pane, AMissingPlaceholderMakesNoPane)
{
    QDialog dialog;
    CDFVCtrl pane;
    // The call returns true even without a placeholder, so a caller has to look at m_pTemplate to
    // learn whether there is a pane.
    EXPECT_TRUE(pane.CreateHostedView(&dialog, 4242));
    EXPECT_EQ(pane.m_pTemplate, nullptr);
    EXPECT_TRUE(dialog.findChildren<CMainFrame*>().isEmpty());
}
