/*
 * Follows a page from SetPreviewImage into the document and view, and back out to its file when it
 * is turned. The document keeps a pointer to the caller's page as the source and owns a separate
 * display copy, which is the one that gets smoothed. The tests check when that copy is made again,
 * what happens to zoom and scroll position, and that turning changes the source page and its file.
 * Files are written to a temporary folder of each test's own.
 */
#include "PaneHost.h"
#include "PanePages.h"
#include "panes/PreviewImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A page with a sharp vertical edge: left half black, right half white.
CxImage EdgePage()
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return MonoPage(image);
}

std::vector<QRgb> RowAcrossTheEdge(const CxImage& image)
{
    std::vector<QRgb> row;
    // Takes five pixels on either side of the edge between columns 29 and 30. Row 20 is far enough
    // from the top and bottom that the image border has no influence.
    for (int x = 25; x < 35; ++x)
        row.push_back(image.GetPixelColor(x, 20));
    return row;
}

CxImage Smoothed(const CxImage& page, int times)
{
    // The weights add up to 16, the divisor used below, so even areas keep their colour. Beside
    // the edge, a white pixel has three black neighbours and drops to 13/16 of 255, about 207. A
    // second pass reaches one pixel further, which is how filtering twice is told from filtering
    // once.
    static const int32_t kKernel[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
    CxImage copy(page);
    // A 1-bit image has no room for the greys the filter produces.
    copy.IncreaseBpp(24);
    for (int i = 0; i < times; ++i)
        copy.Filter(kKernel, 3, 16, 0);
    return copy;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so comparing with expected bytes also
    // fails when the file is gone.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PreviewTest : public ::testing::Test {
protected:
    // The host is shown before any page is set, so that fitting works with a laid-out view.
    void SetUp() override { m_host.show(); }
    CZoomablePreviewDoc* Doc() const { return m_host.Document(); }
    CZoomablePreviewView* View() const { return m_host.View(); }
    std::string PathOf(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    PaneHost m_host;
    QTemporaryDir m_dir;
};
}

TEST_F(PreviewTest, APlainShowWorksOnItsOwnFreshCopy)
{
    CxImage page = DottedPage(200, 300, {{0, 0}});
    SetPreviewImage(&page, Doc(), false, false);
    ASSERT_NE(Doc()->m_pDisplayImage, nullptr);
    EXPECT_NE(Doc()->m_pDisplayImage.get(), &page);
    // The document points to the caller's page and does not copy it as its source, so the page
    // must stay alive while the pane may go back to it.
    EXPECT_EQ(Doc()->m_pSourceImage, &page);
    EXPECT_EQ(Doc()->m_pDisplayImage->GetBpp(), 1u);
    EXPECT_EQ(Doc()->m_nPageWidth, 200);
    EXPECT_EQ(Doc()->m_nPageHeight, 300);
    EXPECT_FALSE(Doc()->m_bSmoothed);
    EXPECT_FALSE(View()->m_bSmooth);
    EXPECT_TRUE(View()->IsFitted());
    EXPECT_EQ(View()->Zoom().LogicalSize(), QSize(200, 300));

    // The pane's copy is its own; a later plain show copies the page anew.
    page.BlendPixelColor(10, 10, qRgb(0, 0, 0), 1.0f);
    EXPECT_EQ(Doc()->m_pDisplayImage->GetPixelColor(10, 10), qRgb(255, 255, 255));
    SetPreviewImage(&page, Doc(), false, false);
    EXPECT_EQ(Doc()->m_pDisplayImage->GetPixelColor(10, 10), qRgb(0, 0, 0));
}

TEST_F(PreviewTest, SmoothingRunsOncePerDisplayCopy)
{
    CxImage page = EdgePage();
    const std::vector<QRgb> once = RowAcrossTheEdge(Smoothed(page, 1));
    // If one and two passes looked alike, the checks below could not detect a page filtered twice.
    ASSERT_NE(once, RowAcrossTheEdge(Smoothed(page, 2)));

    SetPreviewImage(&page, Doc(), true, false);
    ASSERT_TRUE(Doc()->m_bSmoothed);
    EXPECT_TRUE(View()->m_bSmooth);
    EXPECT_EQ(Doc()->m_pDisplayImage->GetBpp(), 24u);
    EXPECT_EQ(RowAcrossTheEdge(*Doc()->m_pDisplayImage), once);

    // A paint step hands over the display itself: nothing is filtered again, the source stays.
    CxImage* display = Doc()->m_pDisplayImage.get();
    SetPreviewImage(display, Doc(), Doc()->m_bSmoothed, false);
    EXPECT_EQ(Doc()->m_pDisplayImage.get(), display);
    // Had the display become its own source, switching smoothing off later would have no
    // unfiltered page to start from.
    EXPECT_EQ(Doc()->m_pSourceImage, &page);
    EXPECT_EQ(RowAcrossTheEdge(*Doc()->m_pDisplayImage), once);

    // Showing the page again makes a new copy, filtered once.
    SetPreviewImage(&page, Doc(), true, false);
    EXPECT_EQ(RowAcrossTheEdge(*Doc()->m_pDisplayImage), once);
    EXPECT_EQ(page.GetBpp(), 1u);

    // The display handed over without smoothing is rebuilt from the source.
    SetPreviewImage(Doc()->m_pDisplayImage.get(), Doc(), false, false);
    EXPECT_FALSE(Doc()->m_bSmoothed);
    EXPECT_EQ(Doc()->m_pDisplayImage->GetBpp(), 1u);
    EXPECT_EQ(Doc()->m_pSourceImage, &page);
    EXPECT_EQ(RowAcrossTheEdge(*Doc()->m_pDisplayImage), RowAcrossTheEdge(page));
}

TEST_F(PreviewTest, ClearingForgetsThePageAndFitsAnEmptyPage)
{
    CxImage page = DottedPage(200, 300, {});
    SetPreviewImage(&page, Doc(), true, false);
    // Zooming first takes the view out of the fitted state, so that the fit found after clearing
    // must come from clearing.
    View()->ZoomIn(std::nullopt, 1.25f);
    SetPreviewImage(nullptr, Doc(), false, false);
    EXPECT_EQ(Doc()->m_pDisplayImage, nullptr);
    EXPECT_EQ(Doc()->m_pSourceImage, nullptr);
    EXPECT_EQ(Doc()->m_nPageWidth, 800);
    EXPECT_EQ(Doc()->m_nPageHeight, 900);
    EXPECT_TRUE(Doc()->m_bSmoothed);  // left as it was
    EXPECT_FALSE(View()->m_bSmooth);
    EXPECT_TRUE(View()->IsFitted());
    EXPECT_EQ(View()->Zoom().LogicalSize(), QSize(800, 900));
}

TEST_F(PreviewTest, TogglingSmoothingKeepsTheScaleAndScrollPosition)
{
    CxImage page = DottedPage(1000, 1400, {{500, 700}});
    SetPreviewImage(&page, Doc(), false, false);
    View()->ZoomIn(QPoint(600, 900), 2.0f);
    const float scale = View()->Zoom().Scale();
    const QPoint scroll = View()->Zoom().ScrollPosition();
    // With a scroll position of zero, a toggle that wrongly reset it would go unnoticed.
    ASSERT_NE(scroll, QPoint(0, 0));

    View()->OnToggleSmoothing();
    EXPECT_TRUE(View()->m_bSmooth);
    EXPECT_TRUE(Doc()->m_bSmoothed);
    // Compared exactly, although it is a float: the scale has to be carried over, not worked out
    // again.
    EXPECT_EQ(View()->Zoom().Scale(), scale);
    EXPECT_EQ(View()->Zoom().ScrollPosition(), scroll);
    View()->OnToggleSmoothing();
    EXPECT_FALSE(View()->m_bSmooth);
    EXPECT_FALSE(Doc()->m_bSmoothed);
    EXPECT_EQ(Doc()->m_pDisplayImage->GetBpp(), 1u);
    EXPECT_EQ(View()->Zoom().Scale(), scale);
    EXPECT_EQ(View()->Zoom().ScrollPosition(), scroll);
}

TEST_F(PreviewTest, AnEmptyPaneIgnoresItsButtons)
{
    View()->OnRotateLeft();
    View()->OnRotateRight();
    EXPECT_EQ(Doc()->m_pDisplayImage, nullptr);
    View()->OnToggleSmoothing();
    EXPECT_EQ(Doc()->m_pDisplayImage, nullptr);
    EXPECT_TRUE(View()->m_bSmooth);  // the flag still toggles
}

TEST_F(PreviewTest, RotatingTurnsThePageSavesItAndShowsItSmoothedAndFitted)
{
    const std::string path = PathOf("2014-03-05 14-07-09-001.tif");
    CxImage page = DottedPage(300, 200, {{0, 0}});  // a dot at the top-left corner
    // Saving also records the path in the page, and turning the page later writes to that path.
    ASSERT_TRUE(page.Save(path));
    SetPreviewImage(&page, Doc(), false, false);
    // The pane is now unsmoothed and zoomed, so the smoothed and fitted state checked below can
    // only come from the turn.
    View()->ZoomIn(std::nullopt, 2.0f);

    View()->OnRotateRight();
    // The caller's own page is turned, not just the display copy.
    EXPECT_EQ(page.GetWidth(), 200u);
    EXPECT_EQ(page.GetHeight(), 300u);
    EXPECT_EQ(Doc()->m_nPageWidth, 200);
    EXPECT_EQ(Doc()->m_nPageHeight, 300);
    EXPECT_TRUE(Doc()->m_bSmoothed);
    EXPECT_TRUE(View()->m_bSmooth);
    EXPECT_TRUE(View()->IsFitted());

    CxImage saved;
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.GetWidth(), 200u);
    EXPECT_EQ(saved.GetHeight(), 300u);
    // The display copy is smoothed in 24 bits, but the file keeps 1 bit: it is written from the
    // page, not from what is shown.
    EXPECT_EQ(saved.GetBpp(), 1u);
    // Turned clockwise, the top-left dot is now top-right (y counts from the bottom).
    EXPECT_EQ(saved.GetPixelColor(199, 299), qRgb(0, 0, 0));
    EXPECT_EQ(saved.GetPixelColor(0, 299), qRgb(255, 255, 255));
    // No temporary or backup file may stay beside the page.
    EXPECT_EQ(Files(), QStringList{"2014-03-05 14-07-09-001.tif"});

    // Turning back restores the 300 x 200 page. The dot is at the top left again, which is y 199
    // counted from the bottom.
    View()->OnRotateLeft();
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.GetWidth(), 300u);
    EXPECT_EQ(saved.GetPixelColor(0, 199), qRgb(0, 0, 0));
}

TEST_F(PreviewTest, ADamagedPageThatCannotBeSavedKeepsItsFile)
{
    const QString path = m_dir.filePath("damaged.tif");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the text contains a zero byte, at which a plain C string
        // would end after three characters.
        file.write(QByteArray("II*\0 not really a page", 22));
    }
    CxImage page;
    EXPECT_FALSE(page.Load(path.toStdString()));
    SetPreviewImage(&page, Doc(), false, false);
    View()->OnRotateRight();
    EXPECT_EQ(Bytes(path), QByteArray("II*\0 not really a page", 22));
    EXPECT_EQ(Files(), QStringList{"damaged.tif"});
}

TEST_F(PreviewTest, AFailedSaveStillShowsTheTurnedPage)
{
    const std::string path = PathOf("page.tif");
    CxImage page = DottedPage(300, 200, {});
    ASSERT_TRUE(page.Save(path));
    SetPreviewImage(&page, Doc(), false, false);
    // The page's name is taken by a folder now: the turned page cannot replace it.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    // The folder has something in it, so it cannot simply be removed or replaced as an empty one
    // might be.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("page.tif/inside"));

    View()->OnRotateLeft();
    // The turned page is shown although saving failed, so at this point the pane and the disk
    // disagree.
    EXPECT_EQ(Doc()->m_nPageWidth, 200);
    EXPECT_EQ(Doc()->m_nPageHeight, 300);
    EXPECT_TRUE(Doc()->m_bSmoothed);
    EXPECT_TRUE(QDir(m_dir.filePath("page.tif/inside")).exists());
    EXPECT_EQ(Files(), QStringList{"page.tif"});
}

TEST(SaveOverRecordedFile, NeedsARecordedPath)
{
    CxImage page = DottedPage(10, 10, {});
    // The page was made in memory and has neither been loaded nor saved, so there is no file to
    // write over.
    EXPECT_FALSE(SaveOverRecordedFile(page));
}
