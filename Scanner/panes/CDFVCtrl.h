#pragma once

#include "panes/CDFVDocTemplate.h"

#include <memory>

class QWidget;

// A preview pane over a placeholder control of a dialog: the template with its document, and
// the frame (toolbar and zooming view) lying on top of the placeholder as its sibling.
class CDFVCtrl {
public:
    CDFVCtrl() = default;
    // The frame goes first, while the document its view shows still exists.
    ~CDFVCtrl();
    CDFVCtrl(const CDFVCtrl&) = delete;
    CDFVCtrl& operator=(const CDFVCtrl&) = delete;

    // Builds the pane over the dialog's control with that id; true in every case (a missing
    // placeholder or frame leaves a pane that must not be used).
    bool CreateHostedView(QWidget* dialog, int placeholderId);

    QWidget* m_pPlaceholder = nullptr;
    std::unique_ptr<CDFVDocTemplate> m_pTemplate;
};
