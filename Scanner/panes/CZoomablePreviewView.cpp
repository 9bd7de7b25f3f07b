/*
 * Connects a preview pane's commands to its document and paints the result. A command changes the
 * source page or the smoothing flag and goes through SetPreviewImage, which rebuilds the display
 * copy and calls back into UpdateView. The view registers with the document on construction and
 * leaves it on destruction, so the document must outlive the view.
 */
#include "panes/CZoomablePreviewView.h"

#include "panes/CZoomablePreviewDoc.h"
#include "panes/PreviewImage.h"
#include "app/ScannerResources.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStatusTipEvent>

namespace {
const char* const kZoomHint = "Click to zoom in on point or drag a zoom box.";
}

CZoomablePreviewView::CZoomablePreviewView(CZoomablePreviewDoc* document, QWidget* parent)
    : CZoomView(parent), m_pDocument(document)
{
    m_pDocument->AddView(this);
}

CZoomablePreviewView::~CZoomablePreviewView()
{
    m_pDocument->RemoveView(this);
}

void CZoomablePreviewView::OnInitialUpdate()
{
    UpdateView(false);
}

void CZoomablePreviewView::UpdateView(bool keepZoom)
{
    // Draw compares only scale and area, so changed pixels at the same zoom would go unnoticed
    // without this.
    m_picture.Invalidate();
    viewport()->update();
    if (!keepZoom) {
        SetZoomBaseSize(m_pDocument->m_nPageWidth, m_pDocument->m_nPageHeight);
        ZoomToFit();
    }
    if (m_nZoomMode != 1) {
        m_nZoomMode = 1;
        // The hint goes to the dialog as a status message; a dialog has no status bar to show it.
        QStatusTipEvent hint(QString::fromLatin1(kZoomHint));
        QCoreApplication::sendEvent(window(), &hint);
    }
}

void CZoomablePreviewView::OnRotateLeft()
{
    RotateSource(-90.0f);
}

void CZoomablePreviewView::OnRotateRight()
{
    RotateSource(90.0f);
}

void CZoomablePreviewView::OnToggleSmoothing()
{
    const bool smooth = !m_bSmooth;
    if (CxImage* source = m_pDocument->m_pSourceImage)
        SetPreviewImage(source, m_pDocument, smooth, true);
    // With a page, SetPreviewImage has already set the flag; without one, this line alone records
    // the toggle.
    m_bSmooth = smooth;
}

void CZoomablePreviewView::OnCommand(int commandId)
{
    switch (commandId) {
    case ID_ROTATE_LEFT: OnRotateLeft(); break;
    case ID_ROTATE_RIGHT: OnRotateRight(); break;
    case ID_SMOOTHING: OnToggleSmoothing(); break;
    default: break;
    }
}

void CZoomablePreviewView::OnDraw(QPainter& painter)
{
    if (m_pDocument->m_pDisplayImage)
        m_picture.Draw(painter, *m_pDocument->m_pDisplayImage, Zoom(), viewport()->size());
}

void CZoomablePreviewView::OnVScroll(int)
{
    // Qt moves the slider position before reporting the action and takes the value from it
    // afterwards; putting the position back to the current value cancels the action.
    QScrollBar* bar = verticalScrollBar();
    bar->setSliderPosition(bar->value());
}

// The turned page is saved over its file; a failed save leaves the file as it was while the
// pane shows the turned page.
void CZoomablePreviewView::RotateSource(float angle)
{
    CxImage* source = m_pDocument->m_pSourceImage;
    if (!source)
        return;
    source->Rotate(angle);
    SaveOverRecordedFile(*source);
    // The display copy is rebuilt from the turned source, and the page is fitted anew because a
    // quarter turn swaps its width and height.
    SetPreviewImage(source, m_pDocument, true, false);
}
