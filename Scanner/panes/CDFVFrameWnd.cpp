/*
 * Attaches a bordered frame to its parent and sizes it before OnCreate, so the derived frame lays
 * out its contents at the final size.
 */
#include "panes/CDFVFrameWnd.h"

#include "Cp1252.h"
#include "app/ScannerResources.h"

CDFVFrameWnd::CDFVFrameWnd(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

bool CDFVFrameWnd::LoadFrame(int resourceId, const QRect& rect, QWidget* parent, CZoomablePreviewDoc* document)
{
    if (!parent)
        return false;
    const std::string strings = LoadResourceString(resourceId);
    // Only the text before the first newline becomes the title.
    if (!strings.empty())
        setWindowTitle(Cp1252ToQString(strings.substr(0, strings.find('\n'))));
    setParent(parent);
    setGeometry(rect);
    return OnCreate(document) != -1;
}
