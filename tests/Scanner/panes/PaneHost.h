#pragma once

#include "panes/CDFVCtrl.h"
#include "panes/CZoomablePreviewView.h"
#include "DialogTemplate.h"

#include <QDialog>

// A plain dialog with one placeholder and a preview pane over it, as a role dialog makes it.
class PaneHost : public QDialog {
public:
    static constexpr int kPlaceholderId = 1023;

    explicit PaneHost(QSize placeholderSize = QSize(400, 450));

    CMainFrame* Frame() const { return m_pane.m_pTemplate->m_pFrame; }
    CZoomablePreviewView* View() const { return Frame()->GetActiveView(); }
    CZoomablePreviewDoc* Document() const { return View()->GetDocument(); }

    QWidget* m_placeholder;
    CDFVCtrl m_pane;
};
