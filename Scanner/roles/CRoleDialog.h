#pragma once

#include "panes/CDFVCtrl.h"
#include "ResizableDialog.h"
#include "SystemMenu.h"

#include <QIcon>

#include <string>
#include <vector>

class CxImage;
class CZoomablePreviewDoc;

// What a role dialog tells the frame about itself.
struct RoleFrame {
    const DialogTemplate& dialogTemplate;
    const char* icon;        // icon resource path
    int placeholders[2];     // the controls that pane 0 and pane 1 lie over
    const char* section;     // where the window placement is kept
};

// The frame the three role dialogs share: two preview panes kept over their placeholders,
// pane captions with the shown page's file name, anchored resizing and saved placement, the
// About item, and Enter moving the focus instead of closing. A role dialog builds its
// controls through this class and calls the start-up steps below from its own initialisation.
class CRoleDialog : public ResizableDialog {
    Q_OBJECT
public:
    static constexpr int kPaneCount = 2;

    explicit CRoleDialog(const RoleFrame& frame, QWidget* parent = nullptr);

    int DoModal() { return exec(); }

    // Start-up steps.
    void CreatePanes();
    // String 101 as the window-menu item with command 16, after a separator; an empty string
    // adds nothing.
    void AddAboutItem(const std::string& text);
    void SetDialogIcon();
    void RegisterAnchors();
    // Restores the placement kept under the dialog's section, maximised when none is kept.
    void RestorePlacement();

    // Shows a page in a pane, or clears the pane (no image), and captions the pane with the
    // page's file name.
    void ShowPaneImage(int pane, CxImage* image, bool smooth);
    // Window-menu commands: 16 to 31 open the About box.
    void OnSysCommand(int commandId);
    // Enter: the focus moves to the next control; the dialog stays open.
    virtual void OnOK();

    CMainFrame* PaneFrame(int pane) const;
    CZoomablePreviewDoc* PaneDocument(int pane) const;
    std::string PaneCaption(int pane) const;
    void SetPaneCaption(int pane, const std::string& text);
    const SystemMenu& WindowMenu() const { return m_systemMenu; }

    CDFVCtrl m_pane[kPaneCount];
    ControlMap m_controls;
    QIcon m_hIcon;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A right click that reached the dialog (global point). On the background it shows the
    // window menu; a dialog with its own use of the right button overrides this.
    virtual void OnContextMenu(QPoint globalPos);

    // The outer window width that the caption padding follows.
    int OuterWidth() const { return frameGeometry().width(); }

private:
    // Moves each pane's frame over its placeholder and refits a fitted pane to its new size.
    void KeepPanesOverPlaceholders();
    // The captions' leading blanks follow the window width.
    void RepadCaptions();

    const RoleFrame& m_frame;
    std::vector<QWidget*> m_rowWidgets;
    SystemMenu m_systemMenu;
};
