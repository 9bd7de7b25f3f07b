// Choosing an invoice and showing its pages in the browser.
#include "browser/CBrowserDlg.h"

#include "app/CScannerApp.h"
#include "Cp1252.h"
#include "store/DocumentStore.h"
#include "FileFind.h"
#include "FileOps.h"
#include "MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Whether folder holds at least one page file.
bool HoldsAPage(const std::string& folder)
{
    // A folder whose own name ends in .tif matches the pattern too but is not a page.
    for (const FoundFile& match : FindFiles(folder, "*.tif"))
        if (!match.isDirectory)
            return true;
    return false;
}

QString PageOfPages(int32_t page, int32_t count)
{
    return QStringLiteral("%1 of %2").arg(page).arg(count);
}
}

void CBrowserDlg::FillSupplierCombo()
{
    m_cbSupplier->clear();
    // The id travels as the row's data, which is what OnSetInvoice searches with findData and the
    // handlers read back with currentData.
    for (const auto& [key, supplier] : GetScannerApp().m_suppliers)
        m_cbSupplier->addItem(Cp1252ToQString(supplier.NAUserRef + " " + supplier.NABusName), supplier.NAID);
    // Qt makes the first row added to an empty combo box current; this undoes it, or
    // LoadInvoicePages would take that supplier as chosen.
    m_cbSupplier->setCurrentIndex(-1);
    m_cbSupplier->setEditText(QString());
}

void CBrowserDlg::FillInvoiceCombo(const std::string& filter)
{
    ResetPages();
    m_cbInvoice->clear();
    const std::string supplierFolder =
        FindSupplierFolderFirstMatch(GetScannerApp().GetProcessedDir(), m_nSelectedNAID);
    // Only subfolders with at least one page become rows. Without a supplier folder the list is
    // left empty.
    if (!supplierFolder.empty()) {
        for (const FoundFile& entry : FindFiles(supplierFolder, filter + "*.*")) {
            if (entry.isDirectory && HoldsAPage(supplierFolder + "/" + entry.name))
                AddInvoiceRow(Cp1252ToQString(entry.name));
        }
    }
    m_cbInvoice->setCurrentIndex(-1);
    ClearViewers();
    update();
}

// The invoice list keeps its rows sorted as a sorted combo box does: case-insensitively.
void CBrowserDlg::AddInvoiceRow(const QString& name)
{
    int row = 0;
    // An equal name goes behind the ones already there. With rows INV1 and INV2, "inv10" passes
    // INV1, stops at INV2 and is inserted at row 1.
    while (row < m_cbInvoice->count() && QString::compare(m_cbInvoice->itemText(row), name, Qt::CaseInsensitive) <= 0)
        ++row;
    m_cbInvoice->insertItem(row, name);
}

void CBrowserDlg::ResetPages()
{
    m_nPageIndex = 0;
    ClearViewers();
    m_pageMap.clear();
    // Runs after the map is emptied, so that it counts no pages and disables the buttons, and
    // before the list is disabled, because it enables the list itself.
    UpdateBrowserButtons();
    m_lcPages->clear();
    m_lcPages->setEnabled(false);
    m_cbSupplier->setEnabled(true);
}

void CBrowserDlg::ClearViewers()
{
    for (int pane = 0; pane < kPaneCount; ++pane)
        ShowPage(pane, nullptr, false);
}

void CBrowserDlg::ShowPage(int pane, CxImage* image, bool smooth)
{
    ShowPaneImage(pane, image, smooth);
}

void CBrowserDlg::LoadInvoicePages()
{
    // An id of 0 means no supplier was stored yet; the row selected in the box is then used
    // instead. The checks that follow return before anything is cleared, so a refused load leaves
    // the earlier pages in place.
    if (m_nSelectedNAID == 0 && m_cbSupplier->currentIndex() >= 0)
        m_nSelectedNAID = m_cbSupplier->currentData().toInt();
    if (m_nSelectedNAID == 0) {
        ShowBox("Please select a valid Supplier before loading scanned documents", BoxIcon::Information);
        return;
    }
    const CScannerApp& app = GetScannerApp();
    if (!FindSupplierById(app.m_suppliers, m_nSelectedNAID)) {
        ShowBox("Supplier does not exist!", BoxIcon::Exclamation);
        return;
    }
    if (!CreateFolders({GetScannedDocumentsDir(), app.GetProcessedDir()}).empty())
        return;

    const std::string supplierFolder = FindSupplierFolderFirstMatch(app.GetProcessedDir(), m_nSelectedNAID);
    // An empty invoice name would name the supplier folder itself.
    const std::string invoice = QStringToCp1252(m_cbInvoice->currentText());
    const std::string invoiceFolder = supplierFolder + "/" + invoice;
    if (supplierFolder.empty() || invoice.empty() || !IsDirectory(invoiceFolder)) {
        ShowBox("No scanned documents found for this Invoice", BoxIcon::Exclamation);
        return;
    }

    m_pageMap.clear();
    ResetPages();
    for (const FoundFile& match : FindFiles(invoiceFolder, "*.tif")) {
        if (match.isDirectory)
            continue;
        auto page = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
        page->Load(invoiceFolder + "/" + match.name, CXIMAGE_FORMAT_TIF);  // an unreadable page stays, empty
        // The count before the insertion is the next key, so keys run 0, 1, 2 without gaps even
        // when a directory is skipped, and match the list rows. Key 0 is listed as "1".
        const int32_t key = PageCount();
        m_pageMap[key] = std::move(page);
        new QTreeWidgetItem(m_lcPages, {QString::number(key + 1)});
    }
    if (m_pageMap.empty()) {
        ShowBox("No documents found for this invoice", BoxIcon::Exclamation);
        return;
    }
    m_nPageIndex = 0;
    ShowPages(false);
}

void CBrowserDlg::ShowPages(bool smooth)
{
    SelectCurrentRow();
    repaint();
    // Without pages the panes are left as they are; with one page pane 1 is.
    if (!m_pageMap.empty())
        ShowPage(0, PageAt(m_nPageIndex), smooth);
    // Pane 1 takes the page after the current one. With three pages and index 2, PageAt(3) is
    // null, which empties the pane.
    if (PageCount() > 1)
        ShowPage(1, PageAt(m_nPageIndex + 1), false);
    UpdateBrowserButtons();
}

CxImage* CBrowserDlg::PageAt(int32_t page) const
{
    // Unlike operator[], find adds no empty entry for a number out of range; such an entry would
    // raise PageCount.
    const auto found = m_pageMap.find(page);
    return found != m_pageMap.end() ? found->second.get() : nullptr;
}

void CBrowserDlg::SelectCurrentRow()
{
    for (int row = 0; row < m_lcPages->topLevelItemCount(); ++row)
        m_lcPages->topLevelItem(row)->setSelected(row == m_nPageIndex);
    if (QTreeWidgetItem* current = m_lcPages->topLevelItem(m_nPageIndex))
        m_lcPages->scrollToItem(current);
}

void CBrowserDlg::UpdateBrowserButtons()
{
    const int32_t n = PageCount();
    const int32_t i = m_nPageIndex;
    m_lcPages->setEnabled(true);
    m_btnPrint->setEnabled(n > 0);
    m_btnEmail->setEnabled(n > 0);
    m_btnClose->setEnabled(n > 0);
    if (n < 2) {
        for (QPushButton* button : {m_btnFirst, m_btnPrev, m_btnNext, m_btnLast})
            button->setEnabled(false);
        m_stPage0->setText(QString());
        m_stPage1->setText(QString());
        return;
    }
    // With three pages and index 1 the labels read "2 of 3" and "3 of 3"; at index 2 the second
    // label is blank and the forward buttons are off.
    m_btnFirst->setEnabled(i != 0);
    m_btnPrev->setEnabled(i != 0);
    m_btnNext->setEnabled(i < n - 1);
    m_btnLast->setEnabled(i < n - 1);
    m_stPage0->setText(PageOfPages(i + 1, n));
    m_stPage1->setText(i + 2 <= n ? PageOfPages(i + 2, n) : QString());
}

void CBrowserDlg::OnBnClickedFirst()
{
    m_nPageIndex = 0;
    ShowPages(true);
}

void CBrowserDlg::OnBnClickedPrev()
{
    m_nPageIndex = std::max(0, m_nPageIndex - 1);
    ShowPages(true);
}

void CBrowserDlg::OnBnClickedNext()
{
    // Has no upper limit of its own: it relies on UpdateBrowserButtons disabling the button on the
    // last page.
    ++m_nPageIndex;
    ShowPages(true);
}

// Not the last page but the one before it; the button is never shown.
void CBrowserDlg::OnBnClickedLast()
{
    // With five pages this gives index 3, so the two panes take pages 4 and 5.
    m_nPageIndex = PageCount() - 2;
    ShowPages(true);
}

void CBrowserDlg::OnNMClickPageList(int row)
{
    if (row >= 0)
        m_nPageIndex = row;
    ShowPages(true);
    if (QTreeWidgetItem* clicked = m_lcPages->topLevelItem(row))
        clicked->setSelected(true);
}

void CBrowserDlg::OnCbnSelchangeSupplier()
{
    if (m_cbSupplier->currentIndex() >= 0)
        m_nSelectedNAID = m_cbSupplier->currentData().toInt();
    FillInvoiceCombo({});
}

void CBrowserDlg::OnCbnSelchangeInvoice()
{
    // A successful load has already shown the first page unsmoothed; the second pass draws it
    // again with smoothing asked for.
    LoadInvoicePages();
    ShowPages(true);
}
