// The link range and the commit of the Invoice Linker.
#include "linker/CLinkerDlg.h"

#include "app/CScannerApp.h"
#include "Cp1252.h"
#include "store/DocumentStore.h"
#include "store/DueDate.h"
#include "hostlink/HostLink.h"
#include "linker/LinkCommit.h"
#include "MessageBox.h"
#include "linker/ScanDeletion.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// The link handlers share one order: change m_link, copy its marks to the list, then call
// ShowLinkScans, which ends by reporting the buttons to the host. Host commands and the reload
// call these handlers too.
void CLinkerDlg::OnBnClickedSkip()
{
    m_link.Skip();
    SyncCheckMarks();
    ShowLinkScans(true);
}

void CLinkerDlg::OnBnClickedJoin()
{
    m_link.Join();
    SyncCheckMarks();
    ShowLinkScans(true);
}

void CLinkerDlg::OnBnClickedUnjoin()
{
    // A refused un-join leaves the range, the list and the viewers untouched, and no new button
    // state is sent.
    if (!m_link.Unjoin()) {
        ShowBox(kCannotUnjoinMessage, BoxIcon::Plain, BoxButtons::Ok);
        return;
    }
    SyncCheckMarks();
    ShowLinkScans(true);
}

void CLinkerDlg::OnBnClickedReset()
{
    m_link.Reset();
    SyncCheckMarks();
    ShowLinkScans(true);
    // The skip repeats the sync and redraw on the reset range, so a connected host gets two button
    // reports for one reset.
    OnBnClickedSkip();
}

void CLinkerDlg::OnBnClickedDelete()
{
    if (!m_link.IsStarted())
        return;
    const int32_t row = FirstSelectedRow();
    if (row < 0) {
        ShowBox(kNoItemsSelectedMessage, BoxIcon::Exclamation);
        return;
    }
    // The question is about this file. The box runs its own event loop, in which the host may
    // reload the scans: Yes then deletes this file if it is still listed, and nothing else.
    const std::string path = ScanPath(row);
    if (ShowBox(kConfirmDeleteMessage, BoxIcon::Question, BoxButtons::YesNo) != IDYES || !IsScanListed(path))
        return;
    // A page that stays leaves the list, the range and the host's buttons as they were.
    const ScanDeletionOutcome outcome = DeleteScanWithBackup(path);
    if (!outcome.deleted) {
        ShowBox(outcome.failure, BoxIcon::Exclamation);
        return;
    }
    // Both positions are saved before the reload, which clears the link range and loads it afresh.
    // The replay then goes through the ordinary handlers, so check marks, viewers and host reports
    // follow each step.
    const int32_t current = m_link.Current();
    const int32_t firstLinked = m_link.FirstLinked();
    OnCbnSelchangeSupplier();
    for (const LinkStep step : DeleteReplaySteps(current, firstLinked)) {
        if (step == LinkStep::Skip)
            OnBnClickedSkip();
        else
            OnBnClickedJoin();
    }
}

void CLinkerDlg::ShowLinkScans(bool smooth)
{
    const int selected = m_link.SelectedRow();
    for (int row = 0; row < m_lcScans->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_lcScans->topLevelItem(row);
        // Each row is set either way, so an old selection is cleared, and a selected row outside
        // the list leaves nothing selected.
        item->setSelected(row == selected);
        if (row == selected)
            m_lcScans->scrollToItem(item);
    }
    // Paints at once instead of waiting for the event loop, so the dialog is redrawn before the
    // pages are put up below.
    repaint();

    // Scans are keyed from 0 in list order, so a key is also a row number. A key with no scan
    // gives a null image, which blanks the viewer.
    const auto shown = m_scans.find(m_link.ShownScan());
    ShowScan(0, shown != m_scans.end() ? shown->second.get() : nullptr, smooth);

    const auto next = m_scans.find(m_link.NextScan());
    if (next != m_scans.end()) {
        // The second viewer gets a copy owned by the dialog, so the pointer handed over stays
        // valid when m_scans is cleared by a reload.
        m_nextScan = *next->second;
        ShowScan(1, &m_nextScan, false);
    } else {
        ShowScan(1, nullptr, false);
    }
    UpdateLinkButtons();
}

void CLinkerDlg::UpdateLinkButtons()
{
    const LinkButtons buttons = m_link.Buttons();
    m_btnCommitLinks->setEnabled(buttons.commit);
    m_btnReset->setEnabled(buttons.reset);
    m_btnDelete->setEnabled(buttons.del);
    m_btnDone->setEnabled(buttons.done);
    m_btnUnjoin->setEnabled(buttons.unjoin);
    if (m_link.ScanCount() >= 2)
        m_btnJoin->setText(QStringLiteral("JOIN"));
    m_btnJoin->setEnabled(buttons.join);
    m_btnSkip->setEnabled(buttons.skip);
    // Has to come last: the report reads the state back from the buttons, so one changed after
    // this would reach the host with its old value.
    SendControlState();
}

void CLinkerDlg::SendControlState()
{
    if (!m_pConnection)
        return;
    // What the buttons show now: the reload enables SKIP after its own report.
    LinkButtons shown;
    shown.unjoin = m_btnUnjoin->isEnabled();
    shown.join = m_btnJoin->isEnabled();
    shown.skip = m_btnSkip->isEnabled();
    shown.commit = m_btnCommitLinks->isEnabled();
    shown.reset = m_btnReset->isEnabled();
    SendToHost(m_pConnection, FormatControlState(shown, QStringToCp1252(m_btnUnjoin->text()),
                                                 QStringToCp1252(m_btnJoin->text())));
}

// LinkedScanPaths takes the pages to commit from these check marks, not from m_link. This must
// therefore run after every change of the range, or a commit would use the previous one.
void CLinkerDlg::SyncCheckMarks()
{
    for (int row = 0; row < m_lcScans->topLevelItemCount(); ++row)
        m_lcScans->topLevelItem(row)->setCheckState(0, m_link.IsChecked(row) ? Qt::Checked : Qt::Unchecked);
}

std::string CLinkerDlg::ScanPath(int32_t key) const
{
    const auto scan = m_scans.find(key);
    return scan != m_scans.end() ? scan->second->GetFileName() : std::string();
}

bool CLinkerDlg::IsScanListed(const std::string& path) const
{
    // ScanPath returns an empty string for a row without a scan. Treating that as not listed makes
    // the delete handler stop there.
    if (path.empty())
        return false;
    for (const auto& [key, scan] : m_scans)
        if (scan->GetFileName() == path)
            return true;
    return false;
}

int32_t CLinkerDlg::FirstSelectedRow() const
{
    for (int row = 0; row < m_lcScans->topLevelItemCount(); ++row)
        if (m_lcScans->topLevelItem(row)->isSelected())
            return row;
    return -1;
}

std::vector<std::string> CLinkerDlg::LinkedScanPaths() const
{
    // Paths come out in row order: with rows 2 and 3 checked, the result holds the paths of scans
    // 2 and 3. A checked row without a scan still adds an entry, an empty one.
    std::vector<std::string> paths;
    for (int row = 0; row < m_lcScans->topLevelItemCount(); ++row) {
        if (m_lcScans->topLevelItem(row)->checkState(0) == Qt::Unchecked)
            continue;
        const auto scan = m_scans.find(row);
        paths.push_back(scan != m_scans.end() ? scan->second->GetFileName() : std::string());
    }
    return paths;
}

void CLinkerDlg::OnBnClickedCommitLinks()
{
    CommitLinks(true, false);
}

void CLinkerDlg::CommitLinks(bool move, bool computeDueDate)
{
    // Cleared before any check can return, so a commit that stops early leaves no date from an
    // earlier one.
    m_strDueDate.clear();
    const std::string invoiceId = QStringToCp1252(m_edInvoice->text());
    // Only a move needs an invoice, because its identifier goes into making the target folder. The
    // pass that just works out the due date runs without one.
    if (move && !IsValidInvoiceId(invoiceId)) {
        ShowBox(kNoInvoiceIdMessage, BoxIcon::Exclamation);
        m_edInvoice->setFocus();
        return;
    }
    const CScannerApp& app = GetScannerApp();
    // An unknown supplier ends the commit with no message box and no reply to the host.
    const Supplier* supplier = FindSupplierById(app.m_suppliers, m_nSelectedNAID);
    if (!supplier)
        return;

    std::string target = GetScannedDocumentsDir();
    if (move) {
        const InvoiceFolder folder = MakeInvoiceFolder(app, *supplier, invoiceId);
        if (!folder.missing.empty()) {
            ShowBox(FolderMissingMessage(folder.missing), folder.icon);
            return;
        }
        target = folder.path;
    }
    if (m_lcScans->topLevelItemCount() == 0) {
        ShowBox(kNoDocumentsSelectedMessage, BoxIcon::Exclamation);
        return;
    }

    const CommitOutcome outcome = CommitLinkedPages(LinkedScanPaths(), target, move, computeDueDate, std::time(nullptr));
    if (!outcome.impossibleName.empty()) {
        ShowBox(ImpossibleDateMessage(outcome.impossibleName), BoxIcon::Exclamation);
        return;
    }
    if (computeDueDate)
        m_strDueDate = outcome.dueDate;
    // The earlier check catches a list without rows; this one catches a list whose rows yielded no
    // linked page.
    if (outcome.linked == 0) {
        ShowBox(kNoDocumentsSelectedMessage, BoxIcon::Exclamation);
        return;
    }
    // The host hears of the completed link before anything else. After a move the supplier is
    // loaded again, and if no pages are left that load sends its own notice; otherwise the due
    // date follows.
    SendLinkComplete();
    if (move)
        OnCbnSelchangeSupplier();
    else if (computeDueDate)
        SendDueDate();
}

void CLinkerDlg::SendLinkComplete()
{
    SendToHost(m_pConnection, kLinkCompleteMessage);
}

void CLinkerDlg::SendDueDate()
{
    SendToHost(m_pConnection, "DUE_DATE:" + m_strDueDate);
}
