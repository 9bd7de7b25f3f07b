// Loading a supplier's unprocessed scans into the linker.
#include "linker/CLinkerDlg.h"

#include "app/CScannerApp.h"
#include "Cp1252.h"
#include "store/DocumentStore.h"
#include "FileFind.h"
#include "hostlink/HostLink.h"
#include "MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <set>

namespace {
constexpr const char* kNoMoreDocuments = "NO_MORE_DOCUMENTS:";
constexpr int kFrameWidth = 10;

// A black frame along the page's edges: 10 pixels at column 0 and row 0 (the bottom row), 9 at the
// opposite edges, where the lines at x = W and y = H fall outside the page.
void DrawBlackFrame(CxImage& page)
{
    const int32_t w = static_cast<int32_t>(page.GetWidth());
    const int32_t h = static_cast<int32_t>(page.GetHeight());
    const QRgb black = qRgb(0, 0, 0);
    for (int32_t i = 0; i < kFrameWidth; ++i) {
        page.DrawLine(i, 0, i, h, black);
        page.DrawLine(w - i, 0, w - i, h, black);
        page.DrawLine(0, i, w, i, black);
        page.DrawLine(0, h - i, w, h - i, black);
    }
}

// The supplier's page files, whole paths in byte order: oldest batch first.
std::set<std::string> ScanPathsInByteOrder(const std::string& supplierFolder)
{
    std::set<std::string> paths;
    for (const std::string& name : ListPageFiles(supplierFolder))
        paths.insert(supplierFolder + "/" + name);
    return paths;
}

// Outside host mode the linker lists only suppliers whose folder's first page entry is a file.
bool HasUnprocessedScans(const std::string& unprocessedDir, int32_t id)
{
    const std::string folder = FindSupplierFolder(unprocessedDir, id);
    if (folder.empty())
        return false;
    const std::vector<FoundFile> pages = FindFiles(folder, "*.tif");
    return !pages.empty() && !pages.front().isDirectory;
}
}

void CLinkerDlg::ResetScans()
{
    m_link.ClearScans();
    m_lcScans->clear();
    m_cbSupplier->setEnabled(true);
    m_edInvoice->setText(QString());
    m_scans.clear();
    m_btnCommitLinks->setEnabled(false);
    ClearViewers();
    UpdateLinkButtons();
}

void CLinkerDlg::ClearViewers()
{
    for (int viewer = 0; viewer < kPaneCount; ++viewer)
        ShowScan(viewer, nullptr, false);
}

void CLinkerDlg::ShowScan(int viewer, CxImage* image, bool smooth)
{
    ShowPaneImage(viewer, image, smooth);
}

void CLinkerDlg::FillSupplierCombo()
{
    const CScannerApp& app = GetScannerApp();
    m_cbSupplier->clear();
    for (const auto& [key, supplier] : app.m_suppliers) {
        if (!app.m_bHostMode && !HasUnprocessedScans(app.GetUnprocessedDir(), supplier.NAID))
            continue;
        m_cbSupplier->addItem(Cp1252ToQString(supplier.NAUserRef + " " + supplier.NABusName), supplier.NAID);
    }
    // A refilled list has no selection and an empty edit field.
    m_cbSupplier->setCurrentIndex(-1);
    m_cbSupplier->setEditText(QString());
}

void CLinkerDlg::OnCbnSelchangeSupplier()
{
    if (m_cbSupplier->currentIndex() >= 0)
        m_nSelectedNAID = m_cbSupplier->currentData().toInt();
    LoadSupplierScans();
    OnBnClickedSkip();
    // Enabled whatever the range; the report SKIP sent is not repeated.
    m_btnSkip->setEnabled(true);
    m_edInvoice->setEnabled(true);
}

void CLinkerDlg::LoadSupplierScans()
{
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

    if (!CreateStoreFolders(app, app.GetUnprocessedDir()).empty())
        return;

    const std::string supplierFolder = FindSupplierFolder(app.GetUnprocessedDir(), m_nSelectedNAID);
    if (!supplierFolder.empty()) {
        m_scans.clear();
        ResetScans();
        for (const std::string& path : ScanPathsInByteOrder(supplierFolder)) {
            CxImage page(CXIMAGE_FORMAT_TIF);
            page.Load(path, CXIMAGE_FORMAT_TIF);  // an unreadable page still gets its row, empty
            DrawBlackFrame(page);
            const auto key = static_cast<int32_t>(m_scans.size());
            m_scans[key] = std::make_unique<CxImage>(std::move(page));
            AddScanRow(key);
        }
        if (!m_scans.empty()) {
            m_btnCommitLinks->setEnabled(true);
            m_link.Load(static_cast<int32_t>(m_scans.size()));
            ShowLinkScans(false);
            return;
        }
    }

    ResetScans();
    FillSupplierCombo();
    if (m_pConnection)
        SendToHost(m_pConnection, kNoMoreDocuments);
    else
        ShowBox("There are no more scanned documents for this Supplier", BoxIcon::Exclamation);
}

void CLinkerDlg::AddScanRow(int32_t key)
{
    auto* row = new QTreeWidgetItem(m_lcScans);
    row->setText(1, QString::number(key + 1));
    row->setCheckState(0, Qt::Unchecked);
}
