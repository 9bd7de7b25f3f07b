#include "panes/CZoomablePreviewView.h"
#include "PanePages.h"
#include "Profile.h"
#include "TestRoleDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Where the pictures for review go: the test's build folder.
QString ArtifactPath(const char* name)
{
    return QDir(QStringLiteral(ARTIFACT_DIR)).filePath(QString::fromLatin1(name));
}

bool IsDark(QRgb pixel)
{
    return qGray(pixel) < 96;
}

// The share of dark pixels in a square of the view around a page point.
double InkAround(const QImage& shown, const CZoomablePreviewView& view, QPoint pagePoint, int radius)
{
    const QPoint centre = view.Zoom().LogicalToDevice(pagePoint + QPoint(5, 5));
    int dark = 0;
    int all = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            dark += IsDark(shown.pixel(x, y));
            ++all;
        }
    }
    return double(dark) / all;
}
}

TEST(Screenshot, AFittedA4PageIsUprightBlackOnWhiteAndReadable)
{
    QTemporaryDir profile;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());
    SetProfileKey("Screenshot Test");
    QTemporaryDir pages;
    CxImage page = MonoPage(LetterPageImage());
    ASSERT_EQ(page.GetWidth(), 2480u);
    ASSERT_EQ(page.GetBpp(), 1u);
    ASSERT_TRUE(page.Save(pages.filePath("2014-03-05 14-07-09-001.tif").toStdString()));
    CxImage second(page);

    CTestRoleDlg dialog;
    dialog.setWindowState(Qt::WindowNoState);
    dialog.resize(1300, 1000);
    dialog.show();
    dialog.ShowPaneImage(0, &page, false);
    dialog.ShowPaneImage(1, &second, true);
    QCoreApplication::processEvents();  // the toolbars lay out their new captions

    EXPECT_TRUE(dialog.grab().save(ArtifactPath("role_dialog_panes.png")));
    const CZoomablePreviewView& view = *dialog.PaneFrame(0)->GetActiveView();
    const QImage pane = dialog.PaneFrame(0)->grab().toImage();
    EXPECT_TRUE(pane.save(ArtifactPath("pane_fitted_page.png")));
    const QImage shown = view.viewport()->grab().toImage();
    ASSERT_TRUE(view.IsFitted());

    // The square sits at the top left: nothing is turned or mirrored.
    const QPoint logo(kLogoLeft + kLogoSize / 2, kLogoTop + kLogoSize / 2);
    EXPECT_GT(InkAround(shown, view, logo, 8), 0.95);
    EXPECT_LT(InkAround(shown, view, QPoint(2480 - logo.x(), logo.y()), 8), 0.05);
    EXPECT_LT(InkAround(shown, view, QPoint(logo.x(), 3508 - logo.y()), 8), 0.05);
    // Text shows as ink where the lines are, on a white page.
    EXPECT_GT(InkAround(shown, view, QPoint(1240, 1800), 40), 0.15);
    EXPECT_LT(InkAround(shown, view, QPoint(1240, 1800), 40), 0.85);
    EXPECT_LT(InkAround(shown, view, QPoint(1240, 3100), 5), 0.02);  // between text and footer

    // The smoothed pane zoomed in on the title: grey edges from the filter, no screen smoothing.
    CZoomablePreviewView& zoomed = *dialog.PaneFrame(1)->GetActiveView();
    zoomed.ZoomIn(QPoint(900, 300), 1.5f / zoomed.Zoom().Scale());
    ASSERT_EQ(zoomed.Zoom().Scale(), 1.5f);
    EXPECT_TRUE(dialog.PaneFrame(1)->grab().save(ArtifactPath("pane_zoomed_smoothed.png")));
}
