#pragma once

#include "hostlink/CListenSocket.h"
#include "roles/CRoleDialog.h"
#include "hostlink/CSocketHandler.h"
#include "panes/PageMap.h"

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The Invoice Browser: the host names a supplier and one of its invoices, and the dialog shows
// the pages linked to that invoice, one at a time, with buttons to page through, print them and
// prepare e-mail copies of them.
class CBrowserDlg : public CRoleDialog, public CSocketHandler {
    Q_OBJECT
public:
    enum {
        IDD = 103,
        IDC_SUPPLIER = 1001,
        IDC_VIEWER0 = 1003,
        IDC_VIEWER1 = 1004,
        IDC_FIRST = 1005,
        IDC_PREV = 1006,
        IDC_NEXT = 1007,
        IDC_LAST = 1008,
        IDC_PAGE0 = 1009,
        IDC_PAGE1 = 1010,
        IDC_PAGE_LIST = 1011,
        IDC_DOCUMENTS_GROUP = 1017,
        IDC_INVOICE = 1033,
        IDC_PRINT = 1051,
        IDC_EMAIL = 1052,
        IDC_CLOSE = 1055,
    };

    explicit CBrowserDlg(QWidget* parent = nullptr);
    ~CBrowserDlg() override;

    // Host link.
    void OnClientAccepted(CListenSocket* pSocket) override;
    void OnClientData(CListenSocket* pSocket) override;
    // False only after "DISCONNECT".
    bool ProcessHostMessage(const std::string& message);

    // Suppliers, invoices and their pages.
    void FillSupplierCombo();
    void FillInvoiceCombo(const std::string& filter);
    void ResetPages();
    void ClearViewers();
    void LoadInvoicePages();
    void ShowPage(int pane, CxImage* image, bool smooth);
    void ShowPages(bool smooth);
    void UpdateBrowserButtons();

    // Handlers.
    void OnBnClickedFirst();
    void OnBnClickedPrev();
    void OnBnClickedNext();
    void OnBnClickedLast();
    void OnNMClickPageList(int row);
    void OnCbnSelchangeSupplier();
    void OnCbnSelchangeInvoice();
    void OnBnClickedClose();

    // Printing and e-mail copies.
    void PrintPages();
    void EmailPages();

    int32_t m_nSelectedNAID = 0;
    std::string m_strEmailFolder;
    PageMap m_pageMap;
    int32_t m_nPageIndex = 0;
    std::unique_ptr<CListenSocket> m_pListener;
    std::unique_ptr<CListenSocket> m_pConnection;

    QComboBox* m_cbInvoice = nullptr;
    QComboBox* m_cbSupplier = nullptr;
    QTreeWidget* m_lcPages = nullptr;
    QLabel* m_stPage0 = nullptr;
    QLabel* m_stPage1 = nullptr;
    QPushButton* m_btnFirst = nullptr;
    QPushButton* m_btnPrev = nullptr;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnLast = nullptr;
    QPushButton* m_btnPrint = nullptr;
    QPushButton* m_btnEmail = nullptr;
    QPushButton* m_btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void BindControls();
    void ConnectControls();
    void SetUpPageList();

    // Host commands.
    void OnSetInvoice(const std::string& argument);
    void OnEmailCreated();
    void OnDisconnect();

    void AddInvoiceRow(const QString& name);
    void SelectCurrentRow();
    // The page with that number, or null.
    CxImage* PageAt(int32_t page) const;
    int32_t PageCount() const { return static_cast<int32_t>(m_pageMap.size()); }

    bool m_bCloseGrayed = false;
};
