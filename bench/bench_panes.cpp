// Preview panes under the offscreen platform, on an A4 text page at 300 dpi (2480 x 3508, 1 bit):
//  - painting a fitted page in an 800 x 900 pane, rendered afresh from the page image (the first
//    paint after a page is shown or the pane is resized) and from the pane's cached rendering;
//  - a Ctrl+wheel zoom step with its repaint, from the fitted scale, from about 0.6 and from
//    about 1.4 device pixels per page pixel.
// Each is measured with the page plain (1 bit) and smoothed (24 bits). Goal: 16 ms each.
#include "panes/CDFVCtrl.h"
#include "panes/CZoomablePreviewView.h"
#include "DialogTemplate.h"
#include "PageFixtures.h"
#include "panes/PreviewImage.h"

#include <QApplication>
#include <QDialog>
#include <QWheelEvent>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int kPlaceholderId = 1023;
const DialogTemplate kHostTemplate = {
    950, "Pane", 200, 200, 8, {{kPlaceholderId, ControlKind::Frame, "", 10, 10, 100, 100}}};

// A dialog with one 800 x 900 pane showing the page.
struct PaneHost {
    explicit PaneHost(CxImage& page, bool smooth)
    {
        BuildDialog(dialog, kHostTemplate);
        dialog.resize(840, 940);
        GetDlgItem(dialog, kPlaceholderId)->setGeometry(20, 20, 800, 900);
        pane.CreateHostedView(&dialog, kPlaceholderId);
        dialog.show();
        // Paints reach the backing store only once the window is exposed.
        while (!dialog.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        view = pane.m_pTemplate->m_pFrame->GetActiveView();
        SetPreviewImage(&page, view->GetDocument(), smooth, false);
        view->viewport()->repaint();
    }

    void Wheel(int delta) const
    {
        const QPointF middle = QRectF(view->viewport()->rect()).center();
        QWheelEvent event(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    }

    QDialog dialog;
    CDFVCtrl pane;
    CZoomablePreviewView* view = nullptr;
};

CxImage* g_page = nullptr;

void BM_PaintFittedPage(benchmark::State& state)
{
    PaneHost host(*g_page, state.range(0) != 0);
    for (auto _ : state) {
        host.view->UpdateView(true);  // forgets the rendering
        host.view->viewport()->repaint();
    }
    state.counters["scale"] = host.view->Zoom().Scale();
    if (host.view->Picture().Rendering().isNull())
        state.SkipWithError("nothing was painted");
}

void BM_PaintFittedPageCached(benchmark::State& state)
{
    PaneHost host(*g_page, state.range(0) != 0);
    for (auto _ : state)
        host.view->viewport()->repaint();
}

// Alternately one step in and one step out, each followed by the repaint it causes.
void BM_ZoomStepRepaint(benchmark::State& state)
{
    PaneHost host(*g_page, state.range(0) != 0);
    for (int i = 0; i < state.range(1); ++i)
        host.Wheel(120);
    host.view->viewport()->repaint();
    state.counters["scale"] = host.view->Zoom().Scale();
    int delta = 120;
    for (auto _ : state) {
        host.Wheel(delta);
        host.view->viewport()->repaint();
        delta = -delta;
    }
}
}  // namespace

BENCHMARK(BM_PaintFittedPage)->ArgName("smoothed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFittedPageCached)->ArgName("smoothed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepRepaint)
    ->ArgNames({"smoothed", "steps_in"})
    ->ArgsProduct({{0, 1}, {0, 4, 8}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CxImage page = TextPage();
    g_page = &page;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
