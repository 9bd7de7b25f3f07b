#pragma once

#include <QFrame>

class CZoomablePreviewDoc;

// A frame window made as a child of a given parent at a given rectangle, bordered, titled from
// its document strings. The derived frame builds its contents in OnCreate.
class CDFVFrameWnd : public QFrame {
    Q_OBJECT
public:
    explicit CDFVFrameWnd(QWidget* parent = nullptr);

    // rect is in the parent's client coordinates; document is the one the frame's view shows.
    // False when the frame cannot exist (no parent to be a child of, or OnCreate refused).
    bool LoadFrame(int resourceId, const QRect& rect, QWidget* parent, CZoomablePreviewDoc* document);

protected:
    // 0 to go on, -1 to stop the frame's creation.
    virtual int OnCreate(CZoomablePreviewDoc* document) = 0;
};
