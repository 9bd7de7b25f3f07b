#pragma once

#include "hostlink/CListenSocket.h"
#include "roles/CRoleDialog.h"
#include "hostlink/CSocketHandler.h"
#include "CxImage.h"
#include "linker/LinkState.h"
#include "panes/PageMap.h"

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The Invoice Linker: the host picks a supplier, the dialog loads that supplier's unprocessed
// scans, and the host (or the buttons) marks the run of pages that belong to one invoice, asks
// for its due date and moves the pages into the invoice's folder.
class CLinkerDlg : public CRoleDialog, public CSocketHandler {
    Q_OBJECT
public:
    enum {
        IDD = 132,
        IDC_SUPPLIER = 1001,
        IDC_UNJOIN = 1006,
        IDC_JOIN = 1007,
        IDC_SCAN_LIST = 1011,
        IDC_COMMIT_LINKS = 1014,
        IDC_DOCUMENTS_GROUP = 1017,
        IDC_RESET = 1018,
        IDC_INVOICE = 1029,
        IDC_INVOICE_LABEL = 1042,
        IDC_SKIP = 1043,
        IDC_VIEWER0 = 1044,
        IDC_VIEWER1 = 1045,
        IDC_SUPPLIER_LABEL = 1046,
        IDC_DELETE = 1053,
        IDC_DONE = 1056,
    };

    explicit CLinkerDlg(QWidget* parent = nullptr);
    ~CLinkerDlg() override;

    // Host link.
    void OnClientAccepted(CListenSocket* pSocket) override;
    void OnClientData(CListenSocket* pSocket) override;
    void ProcessHostMessage(const std::string& message);

    // Loading a supplier's scans.
    void FillSupplierCombo();
    void ResetScans();
    void LoadSupplierScans();
    void ClearViewers();
    void ShowScan(int viewer, CxImage* image, bool smooth);
    void OnCbnSelchangeSupplier();

    // The link range.
    void OnBnClickedSkip();
    void OnBnClickedJoin();
    void OnBnClickedUnjoin();
    void OnBnClickedReset();
    void OnBnClickedDelete();
    void ShowLinkScans(bool smooth);
    void UpdateLinkButtons();
    void SendControlState();

    // Committing.
    void OnBnClickedCommitLinks();
    void CommitLinks(bool move, bool computeDueDate);
    void SendLinkComplete();
    void SendDueDate();

    void OnOK() override;
    void OnBnClickedDone();

    int32_t m_nSelectedNAID = 0;
    PageMap m_scans;
    CxImage m_nextScan;
    LinkState m_link;
    std::unique_ptr<CListenSocket> m_pListenSocket;
    std::unique_ptr<CListenSocket> m_pConnection;
    std::string m_strDueDate;

    QComboBox* m_cbSupplier = nullptr;
    QPushButton* m_btnUnjoin = nullptr;
    QPushButton* m_btnJoin = nullptr;
    QTreeWidget* m_lcScans = nullptr;
    QLineEdit* m_edInvoice = nullptr;
    QPushButton* m_btnCommitLinks = nullptr;
    QPushButton* m_btnSkip = nullptr;
    QPushButton* m_btnReset = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnDone = nullptr;
    QLabel* m_stSupplier = nullptr;
    QLabel* m_stInvoice = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void BindControls();
    void ConnectControls();
    void SetUpScanList();
    void OpenListener();
    void HideHostModeControls();

    // Host commands.
    void OnSetSupplier(const std::string& argument);
    void OnSetInvoiceId(const std::string& argument);

    // The scan list mirrors the link range's check marks.
    void SyncCheckMarks();
    void AddScanRow(int32_t key);
    std::vector<std::string> LinkedScanPaths() const;
    int32_t FirstSelectedRow() const;
    void DrawGreenBorder(QWidget& placeholder);

    bool m_bCloseGrayed = false;
};
