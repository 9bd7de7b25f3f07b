/*
 * Builds the invoice browser's dialog and ties two sources of control to it: the user's clicks and
 * the text commands of a connected host. Both end in the same page handling, because a host's
 * invoice request selects rows in the two combo boxes and then calls the handler a user's choice
 * would reach. The combo boxes, the selected supplier id and the page map are the state they
 * share. Controls must be bound before other code touches them, and the panes must exist before
 * the pages are first reset.
 */
#include "browser/CBrowserDlg.h"

#include "app/CScannerApp.h"
#include "Cp1252.h"
#include "store/DueDate.h"
#include "store/FolderContents.h"
#include "FarmVersion.h"
#include "FileOps.h"
#include "hostlink/HostLink.h"
#include "app/ScannerResources.h"
#include "SplitAt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

namespace {
// The "<<" and ">>" buttons and the second page label are hidden, yet their entries must stay:
// ConnectControls and UpdateBrowserButtons use their pointers without a null test.
const DialogTemplate kBrowserTemplate = {
    CBrowserDlg::IDD, "Corvane - Invoice Browser (V" FARM_VERSION_TEXT ")", 443, 447, 8,
    {
        {CBrowserDlg::IDC_DOCUMENTS_GROUP, ControlKind::GroupBox, "Linked Documents", 8, 4, 434, 441, kNone, kTopLeft,
         kBottomRight},
        {CBrowserDlg::IDC_PAGE_LIST, ControlKind::ListView, "", 18, 16, 79, 421, kBorder | kTabStop, kTopLeft,
         kBottomLeft},
        {CBrowserDlg::IDC_VIEWER0, ControlKind::Frame, "", 107, 16, 325, 403, kSunken, kTopLeft, kBottomRight},
        {CBrowserDlg::IDC_PREV, ControlKind::PushButton, "< PREV", 106, 423, 58, 14, kTabStop, kBottomCentre,
         kBottomCentre},
        {CBrowserDlg::IDC_PAGE0, ControlKind::CenterText, "Static", 168, 425, 59, 12, kNone, kBottomCentre,
         kBottomCentre},
        {CBrowserDlg::IDC_NEXT, ControlKind::PushButton, "NEXT >", 232, 423, 52, 14, kTabStop, kBottomCentre,
         kBottomCentre},
        {CBrowserDlg::IDC_FIRST, ControlKind::PushButton, "<<", 5, 430, 19, 14, kTabStop | kHidden},
        {CBrowserDlg::IDC_PAGE1, ControlKind::CenterText, "Static", 27, 432, 14, 12, kHidden},
        {CBrowserDlg::IDC_LAST, ControlKind::PushButton, ">>", 47, 430, 22, 14, kTabStop | kHidden},
        {CBrowserDlg::IDC_VIEWER1, ControlKind::Frame, "", 75, 431, 10, 11, kSunken},
        {CBrowserDlg::IDC_SUPPLIER, ControlKind::ComboBox, "", 88, 434, 55, 128, kTabStop, kBottomLeft, kBottomLeft},
        {CBrowserDlg::IDC_INVOICE, ControlKind::ComboBox, "", 248, 434, 49, 30, kTabStop, kBottomLeft, kBottomLeft},
        {CBrowserDlg::IDC_PRINT, ControlKind::PushButton, "Print", 324, 423, 52, 14, kTabStop, kBottomRight,
         kBottomRight},
        {CBrowserDlg::IDC_EMAIL, ControlKind::PushButton, "Email", 379, 423, 52, 14, kTabStop, kBottomRight,
         kBottomRight},
        {CBrowserDlg::IDC_CLOSE, ControlKind::PushButton, "Close", 269, 423, 52, 14, kTabStop, kBottomRight,
         kBottomRight},
    },
};

const RoleFrame kBrowserFrame = {kBrowserTemplate, kIconBrowser, {CBrowserDlg::IDC_VIEWER0, CBrowserDlg::IDC_VIEWER1},
                                 "BrowserDlg"};
}

CBrowserDlg::CBrowserDlg(QWidget* parent) : CRoleDialog(kBrowserFrame, parent)
{
    BindControls();
    ConnectControls();
    OnInitDialog();
}

CBrowserDlg::~CBrowserDlg()
{
    // The panes only borrow the page images, which go before the panes do.
    ClearViewers();
    // The sockets report to this dialog through a plain pointer, so both are closed and freed
    // while it still exists.
    if (m_pListener) {
        m_pListener->Close();
        m_pListener.reset();
    }
    if (m_pConnection) {
        m_pConnection->Close();
        m_pConnection.reset();
    }
}

void CBrowserDlg::BindControls()
{
    m_cbInvoice = Control<QComboBox>(m_controls, IDC_INVOICE);
    m_cbSupplier = Control<QComboBox>(m_controls, IDC_SUPPLIER);
    m_lcPages = Control<QTreeWidget>(m_controls, IDC_PAGE_LIST);
    m_stPage0 = Control<QLabel>(m_controls, IDC_PAGE0);
    m_stPage1 = Control<QLabel>(m_controls, IDC_PAGE1);
    m_btnFirst = Control<QPushButton>(m_controls, IDC_FIRST);
    m_btnPrev = Control<QPushButton>(m_controls, IDC_PREV);
    m_btnNext = Control<QPushButton>(m_controls, IDC_NEXT);
    m_btnLast = Control<QPushButton>(m_controls, IDC_LAST);
    m_btnPrint = Control<QPushButton>(m_controls, IDC_PRINT);
    m_btnEmail = Control<QPushButton>(m_controls, IDC_EMAIL);
    m_btnClose = Control<QPushButton>(m_controls, IDC_CLOSE);
    // A drop-down with an edit field; Enter must not add rows to it.
    m_cbSupplier->setEditable(true);
    m_cbSupplier->setInsertPolicy(QComboBox::NoInsert);
}

// Only the user's own actions: programmatic changes never reach these handlers.
void CBrowserDlg::ConnectControls()
{
    connect(m_cbSupplier, &QComboBox::activated, this, [this] { OnCbnSelchangeSupplier(); });
    connect(m_cbInvoice, &QComboBox::activated, this, [this] { OnCbnSelchangeInvoice(); });
    connect(m_btnFirst, &QPushButton::clicked, this, [this] { OnBnClickedFirst(); });
    connect(m_btnPrev, &QPushButton::clicked, this, [this] { OnBnClickedPrev(); });
    connect(m_btnNext, &QPushButton::clicked, this, [this] { OnBnClickedNext(); });
    connect(m_btnLast, &QPushButton::clicked, this, [this] { OnBnClickedLast(); });
    connect(m_btnPrint, &QPushButton::clicked, this, [this] { PrintPages(); });
    connect(m_btnEmail, &QPushButton::clicked, this, [this] { EmailPages(); });
    connect(m_btnClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
    // Mouse events of an item view arrive at its viewport, not at the view itself, so the filter
    // has to sit there.
    m_lcPages->viewport()->installEventFilter(this);
}

void CBrowserDlg::OnInitDialog()
{
    CreatePanes();
    AddAboutItem(LoadResourceString(IDS_ABOUTBOX));
    FillSupplierCombo();
    SetUpPageList();
    ResetPages();
    SetDialogIcon();
    RegisterAnchors();
    RestorePlacement();

    m_pListener = OpenHostListener(this, GetScannerApp().m_nPort);

    const CScannerApp& app = GetScannerApp();
    if (app.m_bHostMode) {
        // The window menu's Close is grayed: only Escape and the host end the dialog.
        m_bCloseGrayed = true;
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        // Hidden, not unused: OnSetInvoice still looks the supplier and invoice up in these boxes,
        // and LoadInvoicePages reads the invoice name from one.
        m_cbSupplier->setVisible(false);
        m_cbInvoice->setVisible(false);
    }
    if (!app.m_bAccountsMode)
        m_btnClose->setVisible(false);
    m_pane[1].m_pPlaceholder->setVisible(false);
}

void CBrowserDlg::SetUpPageList()
{
    m_lcPages->setColumnCount(1);
    m_lcPages->setHeaderLabels({QStringLiteral("Page")});
    m_lcPages->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lcPages->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lcPages->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lcPages->header()->setStretchLastSection(false);
    // The list's client area: inside its border.
    m_lcPages->setColumnWidth(0, m_lcPages->width() - 2 * m_lcPages->frameWidth());
}

void CBrowserDlg::OnClientAccepted(CListenSocket* pSocket)
{
    // OnAccept passes on a socket it allocated with new and keeps no pointer to it, so from here
    // on this side decides its lifetime.
    if (KeepFirstConnection(m_pConnection, pSocket))
        SendToHost(m_pConnection, kConnectedMessage);
}

void CBrowserDlg::OnClientData(CListenSocket* pSocket)
{
    ReadHostMessages(pSocket, m_pConnection, [this](const std::string& message) {
        return ProcessHostMessage(message);
    });
}

// "SET_INVOICE:12,INV7" splits into the command SET_INVOICE and the argument "12,INV7", which
// OnSetInvoice divides again at the comma. An unknown command is ignored and answered with true,
// so reading goes on.
bool CBrowserDlg::ProcessHostMessage(const std::string& message)
{
    using Handler = void (*)(CBrowserDlg&, const std::string& argument);
    // The lambdas capture nothing, so they convert to plain function pointers; the one table,
    // built at the first message, serves any dialog because the dialog is passed in.
    static const std::map<std::string, Handler> kCommands = {
        {"SET_INVOICE", [](CBrowserDlg& dlg, const std::string& arg) { dlg.OnSetInvoice(arg); }},
        {"EMAIL_CREATED", [](CBrowserDlg& dlg, const std::string&) { dlg.OnEmailCreated(); }},
        {"CLOSE_DOWN", [](CBrowserDlg& dlg, const std::string&) { dlg.reject(); }},
        {"RESET", [](CBrowserDlg& dlg, const std::string&) { dlg.ResetPages(); }},
        {"DISCONNECT", [](CBrowserDlg& dlg, const std::string&) { dlg.OnDisconnect(); }},
    };
    std::string command, argument;
    SplitAt(message, ':', command, argument);
    const auto it = kCommands.find(command);
    if (it == kCommands.end())
        return true;
    it->second(*this, argument);
    // DISCONNECT may have destroyed the socket being read, and false tells the reader not to touch
    // it again.
    return command != "DISCONNECT";
}

void CBrowserDlg::OnSetInvoice(const std::string& argument)
{
    std::string idText, invoice;
    SplitAt(argument, ',', idText, invoice);
    const int32_t id = ReadLeadingInt(idText);
    const int supplierRow = m_cbSupplier->findData(id);
    // An id without a row changes nothing: the invoice shown before stays on display.
    if (supplierRow < 0)
        return;
    m_cbSupplier->setCurrentIndex(supplierRow);
    // Setting the row from code does not emit activated, so the supplier handler does not run and
    // its work, storing the id and refilling the invoices, is done here.
    m_nSelectedNAID = id;
    FillInvoiceCombo(invoice);
    // The name only filters the list by its beginning: "INV7" can also bring in "INV70.A", so the
    // loop looks for the exact text, letter case included. Without a match the list stays filled,
    // no invoice is selected and no page is shown.
    const QString name = Cp1252ToQString(invoice);
    for (int row = 0; row < m_cbInvoice->count(); ++row) {
        if (m_cbInvoice->itemText(row) == name) {
            m_cbInvoice->setCurrentIndex(row);
            OnCbnSelchangeInvoice();
            return;
        }
    }
}

void CBrowserDlg::OnEmailCreated()
{
    // The path is empty until EmailPages has run over a page, so a message that comes earlier
    // deletes nothing.
    if (m_strEmailFolder.empty())
        return;
    DeleteFolder(m_strEmailFolder);
}

// The connection may be the one whose data is being read: the read pass stops on our answer.
void CBrowserDlg::OnDisconnect()
{
    if (!m_pConnection)
        return;
    m_pConnection->Close();
    m_pConnection.reset();
}

void CBrowserDlg::OnBnClickedClose()
{
    reject();
}

void CBrowserDlg::closeEvent(QCloseEvent* event)
{
    // Removing the title bar button does not stop the window system from sending a close request,
    // for instance from a key shortcut, so the request is refused here as well.
    if (m_bCloseGrayed) {
        event->ignore();
        return;
    }
    CRoleDialog::closeEvent(event);
}

// A left click in the page list, on a row or beside the rows.
bool CBrowserDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lcPages->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            QTreeWidgetItem* item = m_lcPages->itemAt(mouse->position().toPoint());
            // A click beside the rows passes -1, which keeps the current page but draws it again.
            // The event is not consumed here; it goes on to the base class below.
            OnNMClickPageList(item ? m_lcPages->indexOfTopLevelItem(item) : -1);
        }
    }
    return CRoleDialog::eventFilter(watched, event);
}
