/*
 * Sets up the linker dialog and turns host messages into the same actions its buttons perform.
 * Construction binds the controls, connects them and then initialises panes, list and listener, in
 * that order. Data on the held connection passes through ReadHostMessages to ProcessHostMessage,
 * which finds the command in a table and runs its handler. The application-wide host-mode flag
 * decides which controls are hidden and how the supplier list is filled. Sending to the host can
 * run further commands before it returns, so the dialog's state has to be complete before a send.
 */
#include "linker/CLinkerDlg.h"

#include "app/CScannerApp.h"
#include "Cp1252.h"
#include "DialogNavigation.h"
#include "store/DueDate.h"
#include "FarmVersion.h"
#include "hostlink/HostLink.h"
#include "app/ScannerResources.h"
#include "SplitAt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

namespace {
// BindControls finds the controls by these identifiers, so the two must change together. The
// second viewer's frame stands far outside the dialog, hidden and disabled, and has no anchors.
const DialogTemplate kLinkerTemplate = {
    CLinkerDlg::IDD, "Corvane - Invoice Linker (V" FARM_VERSION_TEXT ")", 308, 421, 8,
    {
        {CLinkerDlg::IDC_DOCUMENTS_GROUP, ControlKind::GroupBox, "Unprocessed Documents", 4, 1, 297, 415, kNone,
         kTopLeft, kBottomRight},
        {CLinkerDlg::IDC_SCAN_LIST, ControlKind::ListView, "", 12, 14, 57, 400, kBorder | kTabStop | kDisabled | kCheckBoxes,
         kTopLeft, kBottomLeft},
        {CLinkerDlg::IDC_VIEWER0, ControlKind::Frame, "", 76, 14, 217, 380, kSunken, kTopLeft, kBottomRight},
        {CLinkerDlg::IDC_COMMIT_LINKS, ControlKind::PushButton, "COMMIT LINKS", 10, 400, 60, 14, kTabStop, kBottomLeft,
         kBottomLeft},
        {CLinkerDlg::IDC_UNJOIN, ControlKind::PushButton, "UN-JOIN", 75, 400, 49, 14, kTabStop, kBottomCentre,
         kBottomCentre},
        {CLinkerDlg::IDC_SKIP, ControlKind::PushButton, "SKIP", 134, 400, 48, 14, kTabStop | kDisabled, kBottomCentre,
         kBottomCentre},
        {CLinkerDlg::IDC_JOIN, ControlKind::PushButton, "JOIN", 194, 400, 48, 14, kTabStop, kBottomCentre, kBottomCentre},
        {CLinkerDlg::IDC_RESET, ControlKind::PushButton, "RESET", 253, 400, 40, 14, kTabStop, kBottomCentre,
         kBottomCentre},
        {CLinkerDlg::IDC_DELETE, ControlKind::PushButton, "DELETE", 310, 400, 40, 14, kTabStop, kBottomCentre,
         kBottomCentre},
        {CLinkerDlg::IDC_DONE, ControlKind::PushButton, "DONE", 410, 400, 40, 14, kTabStop, kBottomCentre, kBottomCentre},
        {CLinkerDlg::IDC_VIEWER1, ControlKind::Frame, "", -20000, 410, 8, 7, kDisabled | kHidden},
        {CLinkerDlg::IDC_SUPPLIER_LABEL, ControlKind::Text, "Supplier", 85, 411, 24, 8, kHidden, kBottomLeft,
         kBottomLeft},
        {CLinkerDlg::IDC_SUPPLIER, ControlKind::ComboBox, "", 113, 406, 73, 128, kHidden | kTabStop, kBottomLeft,
         kBottomCentre},
        {CLinkerDlg::IDC_INVOICE_LABEL, ControlKind::Text, "InvID", 193, 408, 19, 8, kHidden, kBottomRight,
         kBottomRight},
        {CLinkerDlg::IDC_INVOICE, ControlKind::Edit, "", 217, 405, 34, 14,
         kHidden | kBorder | kTabStop | kDisabled | kAutoHScroll, kBottomRight, kBottomRight},
    },
};

const RoleFrame kLinkerFrame = {kLinkerTemplate, kIconLinker, {CLinkerDlg::IDC_VIEWER0, CLinkerDlg::IDC_VIEWER1},
                                "LinkerDlg"};

constexpr int kLinkedColumnWidth = 50;
}

CLinkerDlg::CLinkerDlg(QWidget* parent) : CRoleDialog(kLinkerFrame, parent)
{
    // The base class has built the controls by now. Binding comes first because the other two
    // calls dereference the member pointers it fills.
    BindControls();
    ConnectControls();
    OnInitDialog();
}

CLinkerDlg::~CLinkerDlg()
{
    // The listener was given this dialog as a raw handler pointer, so the sockets are closed here,
    // while the dialog's members still exist. The listener goes first, before the connection
    // accepted from it.
    if (m_pListenSocket) {
        m_pListenSocket->Close();
        m_pListenSocket.reset();
    }
    if (m_pConnection) {
        m_pConnection->Close();
        m_pConnection.reset();
    }
}

void CLinkerDlg::BindControls()
{
    m_cbSupplier = Control<QComboBox>(m_controls, IDC_SUPPLIER);
    m_btnUnjoin = Control<QPushButton>(m_controls, IDC_UNJOIN);
    m_btnJoin = Control<QPushButton>(m_controls, IDC_JOIN);
    m_lcScans = Control<QTreeWidget>(m_controls, IDC_SCAN_LIST);
    m_edInvoice = Control<QLineEdit>(m_controls, IDC_INVOICE);
    m_btnCommitLinks = Control<QPushButton>(m_controls, IDC_COMMIT_LINKS);
    m_btnSkip = Control<QPushButton>(m_controls, IDC_SKIP);
    m_btnReset = Control<QPushButton>(m_controls, IDC_RESET);
    m_btnDelete = Control<QPushButton>(m_controls, IDC_DELETE);
    m_btnDone = Control<QPushButton>(m_controls, IDC_DONE);
    m_stSupplier = Control<QLabel>(m_controls, IDC_SUPPLIER_LABEL);
    m_stInvoice = Control<QLabel>(m_controls, IDC_INVOICE_LABEL);
    // A drop-down with an edit field; Enter must not add rows to it.
    m_cbSupplier->setEditable(true);
    m_cbSupplier->setInsertPolicy(QComboBox::NoInsert);
}

// Only the user's own actions: programmatic changes never reach these handlers.
void CLinkerDlg::ConnectControls()
{
    connect(m_cbSupplier, &QComboBox::activated, this, [this] { OnCbnSelchangeSupplier(); });
    connect(m_btnUnjoin, &QPushButton::clicked, this, [this] { OnBnClickedUnjoin(); });
    connect(m_btnJoin, &QPushButton::clicked, this, [this] { OnBnClickedJoin(); });
    connect(m_btnCommitLinks, &QPushButton::clicked, this, [this] { OnBnClickedCommitLinks(); });
    connect(m_btnSkip, &QPushButton::clicked, this, [this] { OnBnClickedSkip(); });
    connect(m_btnReset, &QPushButton::clicked, this, [this] { OnBnClickedReset(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
    connect(m_btnDone, &QPushButton::clicked, this, [this] { OnBnClickedDone(); });
}

void CLinkerDlg::OnInitDialog()
{
    // ResetScans blanks both viewers, so the panes have to exist before it runs. It also refreshes
    // the buttons, but with no connection yet nothing is sent to the host.
    CreatePanes();
    AddAboutItem(LoadResourceString(IDS_ABOUTBOX));
    SetUpScanList();
    ResetScans();
    FillSupplierCombo();
    SetDialogIcon();
    RegisterAnchors();
    RestorePlacement();

    // The list stays disabled, so the user cannot change its check marks or selection; both follow
    // the link range. SKIP and the invoice field are enabled once a supplier has been chosen.
    m_lcScans->setEnabled(false);
    m_btnSkip->setEnabled(false);
    m_edInvoice->setEnabled(false);

    // Opened only after the controls are filled and placed, because an accepted connection hides
    // some of them and may bring commands at once.
    OpenListener();

    const CScannerApp& app = GetScannerApp();
    // Host mode can be set before any connection exists. Otherwise OnClientAccepted sets it later
    // and hides the same controls.
    if (app.m_bHostMode) {
        HideHostModeControls();
        // The window menu's Close is grayed: only Escape and the host end the dialog.
        m_bCloseGrayed = true;
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        m_btnDone->setVisible(app.m_bAccountsMode);
    } else {
        m_btnDone->setVisible(false);
    }
    m_pane[1].m_pPlaceholder->setVisible(false);
    // Lets eventFilter see the placeholder's paint events, where the green border is drawn.
    m_pane[0].m_pPlaceholder->installEventFilter(this);
}

void CLinkerDlg::SetUpScanList()
{
    m_lcScans->setColumnCount(2);
    m_lcScans->setHeaderLabels({QStringLiteral("Linked"), QStringLiteral("Document")});
    m_lcScans->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lcScans->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With stretching on, Qt would size the last column itself and override the width set below.
    m_lcScans->header()->setStretchLastSection(false);
    m_lcScans->setColumnWidth(0, kLinkedColumnWidth);
    // The document column takes what the check mark column leaves: a viewport 130 pixels wide
    // gives 80. One narrower than 50 gives 0 instead of a negative width.
    m_lcScans->setColumnWidth(1, std::max(0, m_lcScans->viewport()->width() - kLinkedColumnWidth));
}

void CLinkerDlg::OpenListener()
{
    m_pListenSocket = OpenHostListener(this, GetScannerApp().m_nPort);
}

void CLinkerDlg::HideHostModeControls()
{
    // The supplier label is left alone, since OnSetSupplier writes the chosen supplier's name into
    // it. Hiding a control twice does no harm, so both callers may run.
    m_cbSupplier->setVisible(false);
    m_stInvoice->setVisible(false);
    m_edInvoice->setVisible(false);
    m_btnCommitLinks->setVisible(false);
}

void CLinkerDlg::OnClientAccepted(CListenSocket* pSocket)
{
    // On false the new socket has already been deleted, so pSocket must not be used after this.
    if (!KeepFirstConnection(m_pConnection, pSocket))
        return;
    // Host mode is set and the controls are hidden before the greeting goes out, because the send
    // serves waiting events and the host's first commands may run inside it.
    GetScannerApp().m_bHostMode = true;
    HideHostModeControls();
    SendToHost(m_pConnection, kConnectedMessage);
}

void CLinkerDlg::OnClientData(CListenSocket* pSocket)
{
    ReadHostMessages(pSocket, m_pConnection, [this, pSocket](const std::string& message) {
        ProcessHostMessage(message);
        // The command may have released the connection, so only the pointers are compared and
        // pSocket is not dereferenced. The dialog itself must outlive the command, as its member
        // is read here.
        return m_pConnection.get() == pSocket;
    });
}

void CLinkerDlg::ProcessHostMessage(const std::string& message)
{
    using Handler = void (*)(CLinkerDlg&, const std::string& argument);
    // The table is built once and shared by all instances, so the handlers capture nothing and
    // receive the dialog as a parameter. PRE_COMMIT_LINKS works out the due date without moving
    // pages; COMMIT_LINKS moves them without working it out.
    static const std::map<std::string, Handler> kCommands = {
        {"SET_SUPPLIER", [](CLinkerDlg& dlg, const std::string& arg) { dlg.OnSetSupplier(arg); }},
        {"SET_INVOICE_ID", [](CLinkerDlg& dlg, const std::string& arg) { dlg.OnSetInvoiceId(arg); }},
        {"LINK_NEXT", [](CLinkerDlg& dlg, const std::string&) { dlg.OnBnClickedJoin(); }},
        {"UNLINK_THIS", [](CLinkerDlg& dlg, const std::string&) { dlg.OnBnClickedUnjoin(); }},
        {"RESET_LINKS", [](CLinkerDlg& dlg, const std::string&) { dlg.OnBnClickedReset(); }},
        {"START_HERE", [](CLinkerDlg& dlg, const std::string&) { dlg.OnBnClickedSkip(); }},
        {"PRE_COMMIT_LINKS", [](CLinkerDlg& dlg, const std::string&) { dlg.CommitLinks(false, true); }},
        {"COMMIT_LINKS", [](CLinkerDlg& dlg, const std::string&) { dlg.CommitLinks(true, false); }},
        {"CLOSE_DOWN", [](CLinkerDlg& dlg, const std::string&) { dlg.reject(); }},
        {"MAX_LINKER", [](CLinkerDlg& dlg, const std::string&) { dlg.showMaximized(); }},
    };
    std::string command, argument;
    // For "SET_SUPPLIER:42" the lookup uses SET_SUPPLIER, and 42 goes to OnSetSupplier. A command
    // that is not in the table is ignored without a reply.
    SplitAt(message, ':', command, argument);
    const auto it = kCommands.find(command);
    if (it != kCommands.end())
        it->second(*this, argument);
}

void CLinkerDlg::OnSetSupplier(const std::string& argument)
{
    m_nSelectedNAID = ReadLeadingInt(argument);
    // Matches the number FillSupplierCombo stored with each row, not the visible text. A supplier
    // that is not listed gives -1, which empties the dialog instead of loading.
    const int row = m_cbSupplier->findData(m_nSelectedNAID);
    if (row < 0) {
        m_stSupplier->setText(QStringLiteral("Supplier:"));
        m_cbSupplier->setCurrentIndex(-1);
        m_cbSupplier->setEditText(QString());
        ResetScans();
        return;
    }
    m_cbSupplier->setCurrentIndex(row);
    // Setting the index from code does not emit activated, so the load has to be called here.
    OnCbnSelchangeSupplier();
    // Read after the load on purpose of order: if the supplier had no pages, the load has refilled
    // the combo without a selection, and the label then shows no name.
    m_stSupplier->setText(QStringLiteral("Supplier:    ") + m_cbSupplier->currentText());
}

void CLinkerDlg::OnSetInvoiceId(const std::string& argument)
{
    m_edInvoice->setText(Cp1252ToQString(argument));
}

void CLinkerDlg::OnOK()
{
    // The base class is not called, so accepting the dialog moves the focus on and leaves it open.
    FocusNextControl(*this);
    GetScannerApp().m_bHostMode = false;
}

void CLinkerDlg::OnBnClickedDone()
{
    // Only the window is minimised; the scans, the link range and the host connection stay as they
    // are.
    showMinimized();
}

void CLinkerDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open even if a close request arrives by some way other
    // than the title bar button.
    if (m_bCloseGrayed) {
        event->ignore();
        return;
    }
    CRoleDialog::closeEvent(event);
}

bool CLinkerDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The base filter runs first and its result is returned unchanged, so drawing the border does
    // not alter whether the placeholder goes on to handle its own paint event.
    const bool handled = CRoleDialog::eventFilter(watched, event);
    if (event->type() == QEvent::Paint && watched == m_pane[0].m_pPlaceholder)
        DrawGreenBorder(*m_pane[0].m_pPlaceholder);
    return handled;
}

// The green border around the visible pane's placeholder. The original's dash-dot-dot pen turns
// solid at this width.
void CLinkerDlg::DrawGreenBorder(QWidget& placeholder)
{
    QPainter painter(&placeholder);
    painter.setPen(QPen(QColor(0, 200, 0), 5, Qt::SolidLine));
    painter.setBrush(placeholder.palette().button());
    // The rectangle starts 3 pixels outside the placeholder, so one of 200 by 300 gets a rectangle
    // of 206 by 306. Whatever falls outside the widget is clipped.
    painter.drawRoundedRect(QRectF(-3, -3, placeholder.width() + 6, placeholder.height() + 6), 7.5, 7.5);
}
