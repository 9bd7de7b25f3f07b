#pragma once

#include "panes/CDFVFrameWnd.h"

#include <QFont>

#include <string>

class CZoomablePreviewView;
class QToolButton;

// The frame of a preview pane: a toolbar of four buttons over the zooming view. Button 3
// looks pressed, does nothing and carries the pane's caption.
class CMainFrame : public CDFVFrameWnd {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 4;
    static constexpr int kCaptionButton = 3;

    explicit CMainFrame(QWidget* parent = nullptr);

    CZoomablePreviewView* GetActiveView() const { return m_pView; }
    QToolButton* GetButton(int index) const;
    // The caption (cp1252), as set: '&' is shown as itself and leading blanks are kept.
    std::string GetCaption() const;
    void SetCaption(const std::string& text);

    QWidget* m_toolBar = nullptr;
    QFont m_toolBarFont;

protected:
    int OnCreate(CZoomablePreviewDoc* document) override;

private:
    void CreateToolBar();
    QToolButton* AddCommandButton(int commandId, const QPixmap& image);
    QToolButton* AddCaptionButton();
    void SetUpButton(QToolButton& button, const QPixmap& image);

    QToolButton* m_buttons[kButtonCount] = {};
    CZoomablePreviewView* m_pView = nullptr;
};
