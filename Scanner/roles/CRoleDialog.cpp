/*
 * Hosts two preview panes and keeps them in step with the dialog's size. The constructor only
 * builds the controls; the derived dialog then calls the start-up steps, with CreatePanes before
 * anything that touches a pane. From then on resize and show events copy the placeholders'
 * geometry to the pane frames. Images and captions reach a pane through PaneFrame, while Enter and
 * a right click on the background end in OnOK and OnSysCommand.
 */
#include "roles/CRoleDialog.h"

#include "roles/CAboutDlg.h"
#include "panes/CZoomablePreviewView.h"
#include "DialogNavigation.h"
#include "panes/PaneCaption.h"
#include "panes/PreviewImage.h"
#include "app/ScannerResources.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>

// The dialog keeps a reference to frame, not a copy, so the RoleFrame and its template must
// outlive it.
CRoleDialog::CRoleDialog(const RoleFrame& frame, QWidget* parent) : ResizableDialog(parent), m_frame(frame)
{
    m_controls = BuildDialog(*this, frame.dialogTemplate, &m_rowWidgets);
    // Enter belongs to OnOK: no button of a role dialog is a default button.
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        button->setDefault(false);
        // Qt makes push buttons in a dialog auto-default, so without this a focused button would
        // take Enter before keyPressEvent sees it.
        button->setAutoDefault(false);
    }
}

void CRoleDialog::CreatePanes()
{
    for (int pane = 0; pane < kPaneCount; ++pane)
        m_pane[pane].CreateHostedView(this, m_frame.placeholders[pane]);
}

void CRoleDialog::AddAboutItem(const std::string& text)
{
    if (text.empty())
        return;
    m_systemMenu.AppendSeparator();
    m_systemMenu.AppendItem(IDM_ABOUTBOX, text);
}

void CRoleDialog::SetDialogIcon()
{
    m_hIcon = QIcon(QString::fromLatin1(m_frame.icon));
    setWindowIcon(m_hIcon);
}

void CRoleDialog::RegisterAnchors()
{
    AddAnchors(m_frame.dialogTemplate, m_rowWidgets);
}

void CRoleDialog::RestorePlacement()
{
    EnableSaveRestore(m_frame.section);
}

void CRoleDialog::ShowPaneImage(int pane, CxImage* image, bool smooth)
{
    // PaneDocument dereferences the pane's frame unchecked, so CreatePanes must have run, even
    // when the pane is only being cleared.
    SetPreviewImage(image, PaneDocument(pane), smooth, false);
    if (!image) {
        SetPaneCaption(pane, {});
        return;
    }
    SetPaneCaption(pane, PadCaption(CaptionFromPath(image->GetFileName()), OuterWidth()));
}

void CRoleDialog::OnSysCommand(int commandId)
{
    // The mask drops the low four bits, which Windows reserves in window-menu commands: 31 (0x1F)
    // becomes 16 and matches, 32 (0x20) does not.
    if ((commandId & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    }
}

void CRoleDialog::OnOK()
{
    FocusNextControl(*this);
}

CMainFrame* CRoleDialog::PaneFrame(int pane) const
{
    const CDFVDocTemplate* pTemplate = m_pane[pane].m_pTemplate.get();
    return pTemplate ? pTemplate->m_pFrame.data() : nullptr;
}

CZoomablePreviewDoc* CRoleDialog::PaneDocument(int pane) const
{
    return PaneFrame(pane)->GetActiveView()->GetDocument();
}

std::string CRoleDialog::PaneCaption(int pane) const
{
    return PaneFrame(pane)->GetCaption();
}

void CRoleDialog::SetPaneCaption(int pane, const std::string& text)
{
    PaneFrame(pane)->SetCaption(text);
}

void CRoleDialog::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, so that the placeholders already have their new geometry when the
    // panes are laid over them.
    ResizableDialog::resizeEvent(event);
    RepadCaptions();
    KeepPanesOverPlaceholders();
}

void CRoleDialog::showEvent(QShowEvent* event)
{
    ResizableDialog::showEvent(event);
    KeepPanesOverPlaceholders();
}

void CRoleDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    ResizableDialog::keyPressEvent(event);
}

void CRoleDialog::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->globalPos());
}

void CRoleDialog::OnContextMenu(QPoint globalPos)
{
    // The background: no control under the point, or a static one that takes no focus.
    const QWidget* child = childAt(mapFromGlobal(globalPos));
    if (child && child->focusPolicy() != Qt::NoFocus)
        return;
    if (const int command = m_systemMenu.Track(this, globalPos))
        OnSysCommand(command);
}

void CRoleDialog::KeepPanesOverPlaceholders()
{
    for (int pane = 0; pane < kPaneCount; ++pane) {
        CDFVDocTemplate* pTemplate = m_pane[pane].m_pTemplate.get();
        if (!pTemplate || !pTemplate->m_pFrame)
            continue;
        pTemplate->m_rcFrame = m_pane[pane].m_pPlaceholder->geometry();
        pTemplate->m_pFrame->setGeometry(pTemplate->m_rcFrame);
        const CZoomablePreviewView* view = pTemplate->m_pFrame->GetActiveView();
        // A pane that is not fitted only changes its frame; a fitted one is given its own image
        // and smoothing again, so that the fit follows the new size.
        if (view->IsFitted()) {
            CZoomablePreviewDoc* document = view->GetDocument();
            SetPreviewImage(document->m_pDisplayImage.get(), document, document->m_bSmoothed, false);
        }
    }
}

void CRoleDialog::RepadCaptions()
{
    const int width = OuterWidth();
    for (int pane = 0; pane < kPaneCount; ++pane) {
        if (!PaneFrame(pane))
            continue;
        // The old padding comes off before the new is added, or blanks would pile up with every
        // resize.
        const std::string text = StripLeadingBlanks(PaneCaption(pane));
        if (!text.empty())
            SetPaneCaption(pane, PadCaption(text, width));
    }
}
