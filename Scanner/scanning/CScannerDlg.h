#pragma once

#include "panes/PageMap.h"
#include "roles/CRoleDialog.h"
#include "scanning/CTwain.h"
#include "scanning/ScanBatch.h"
#include "scanning/TypeAheadState.h"
#include "WindowTimers.h"

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QSocketNotifier;
class QTreeWidget;
class SupplierCombo;

// The Document Scanner: the user picks a supplier and presses Scan; every page the scanner's
// feeder delivers is stored (Unprocessed, or Blanks for an empty page), listed and shown as it
// arrives. Five seconds after the last page the batch ends and can be paged through in pairs.
// A right click on Scan chooses another scanner.
class CScannerDlg : public CRoleDialog, public CTwain {
    Q_OBJECT
public:
    enum {
        IDD = 102,
        IDC_SUPPLIER = 1000,
        IDC_SCAN = 1002,
        IDC_PAGE_LIST = 1019,
        IDC_DOCUMENTS_GROUP = 1020,
        IDC_PAGE0 = 1021,
        IDC_PAGE1 = 1022,
        IDC_VIEWER0 = 1023,
        IDC_VIEWER1 = 1024,
        IDC_FIRST = 1025,
        IDC_PREV = 1026,
        IDC_NEXT = 1027,
        IDC_LAST = 1028,
        IDC_SUPPLIER_GROUP = 1036,
        IDC_SUPPLIER_LABEL = 1048,
        IDC_CURRENT_SCANNER = 1054,
    };
    // Restarted by every page; it ends the batch when the scanner has been quiet that long and
    // has nothing under way. While a page is still being read it looks again every kBusyCheckMs.
    static constexpr int kBatchTimer = 1000;
    static constexpr int kBatchQuietMs = 5000;
    static constexpr int kBusyCheckMs = 1000;
    // Until the first page arrives it asks the source every kBusyCheckMs whether the scanner
    // still answers: one silent before its first page ends the batch with nothing kept.
    static constexpr int kFirstPageTimer = 1001;

    explicit CScannerDlg(QWidget* parent = nullptr);
    ~CScannerDlg() override;

    // Offers the message to the enabled source first; never swallows it.
    bool PreTranslateMessage(const WindowMessage& msg);

    // Choosing the supplier.
    void OnCbnSelchangeSupplier();
    void SupplierTypeAhead();
    void OnBnClickedScan();

    // The batch view.
    void ShowPage(int pane, CxImage* image, bool smooth);
    void ShowPages();
    void UpdatePaging();
    void ClearPane(int pane);
    void ResetScanView();
    void OnBnClickedFirst();
    void OnBnClickedPrev();
    void OnBnClickedNext();
    void OnBnClickedLast();
    void OnNMClickPageList(int row);
    void OnTimer(int id);

    // Scanning a batch.
    void ScanDocuments(bool oneSided, int32_t scanning);
    void CopyImage(TW_HANDLE hBitmap, const TW_IMAGEINFO& info) override;
    // Once a page could not be stored, the pages still waiting are dropped.
    int ShouldTransfer(const TW_IMAGEINFO& info) override;
    void OnSourceClosed() override;
    void OnTransferCancelled() override;
    // LastScanner.VKN in the current directory, from the application object's saved pair.
    static void WriteLastScanner();

    ScanBatch m_batch;
    std::string m_strRescanDocs;
    std::string m_strRescanBlanks;
    int32_t m_nSelectedNAID = 0;
    int32_t m_nLastNAID = 0;
    TypeAheadState m_typeAhead;
    PageMap m_pageMap;
    int32_t m_nPageIndex = 0;

    QComboBox* m_cbSupplier = nullptr;
    QPushButton* m_btnScan = nullptr;
    QPushButton* m_btnFirst = nullptr;
    QPushButton* m_btnPrev = nullptr;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnLast = nullptr;
    QLabel* m_stPage0 = nullptr;
    QLabel* m_stPage1 = nullptr;
    QTreeWidget* m_lcPages = nullptr;
    QLabel* m_stCurrentScanner = nullptr;
    WindowTimers m_timers;

    // A right click on Scan chooses the scanner; anywhere else the role dialog's own menu.
    void OnContextMenu(QPoint globalPos) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void BindControls();
    void ConnectControls();
    void FillSupplierCombo();
    void CheckTwain();
    void SetUpPageList();
    void ShowCurrentScanner();
    void ChooseAccountsSupplier();
    void RestartTypeAhead();
    // The manager's selection box, when Scan is enabled; the choice serves the next batches.
    void ChooseScanner();
    void WatchForFirstPage();
    int32_t PageCount() const { return static_cast<int32_t>(m_pageMap.size()); }
    CxImage* PageAt(int32_t key) const;
    void SelectCurrentPair();

    // Batch start.
    void AskRescan();
    bool PrepareFolders(const Supplier& supplier);
    bool FindSavedOrFallbackSource();
    bool PromptForSource();
    bool ChooseSource();
    bool RefuseSource();
    void ReportUnusableScanner();
    // After a choice that failed: a manager that did not open is of no use to the next Scan and goes.
    void DropUnusableManager();
    void ReleaseAndUnload();
    void ShowNewPage(std::unique_ptr<CxImage> page);
    // Told once, after the scanner was stopped.
    void ReportUnstoredPage();
    // Batch end: a device that failed or stopped answering is named, with the pages kept.
    void ReportDeviceFailure();

    // While the source is enabled its event descriptor stands for the window messages that
    // the source would post; each readiness offers one message to the pre-translation.
    void StartSourceEvents();
    void StopSourceEvents();
    void OnSourceEvent();

    QSocketNotifier* m_sourceEvents = nullptr;
    // The system's error number of a page that could not be stored: the batch ends at it.
    int m_nUnstoredPageError = 0;
    // The supplier combo as the type-ahead sees it; the combo owns it.
    SupplierCombo* m_supplierCombo = nullptr;
};
