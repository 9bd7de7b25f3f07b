/*
 * Sets up the scanner dialog, pages through a scanned batch and brings a running batch to its end.
 * Choosing a supplier, from the list or by typing, sets m_nSelectedNAID, where 0 means none and
 * keeps Scan disabled. m_pageMap owns the pages under zero-based keys and the panes only borrow
 * them; m_nPageIndex is the upper page of the shown pair, and the paging handlers change it and
 * call ShowPages. Two timers watch a running batch, one until the first page and one after each
 * page, and both close the source and then call OnSourceClosed.
 */
#include "scanning/CScannerDlg.h"

#include "app/CScannerApp.h"
#include "app/ScannerResources.h"
#include "Cp1252.h"
#include "MessageBox.h"
#include "scanning/IdentityText.h"
#include "scanning/SupplierCombo.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>

namespace {
// The last two values of a row anchor its top-left and bottom-right corners. The upper viewer ends
// at a middle anchor and the lower one starts at one, so both share a change in height. The upper
// viewer ends at 57 + 216 = 273 and the lower begins at 318; the paging buttons and page labels
// sit in that gap and are anchored to the middle as well.
const DialogTemplate kScannerTemplate = {
    CScannerDlg::IDD, "Corvane - Document Scanner (V11.5.300)", 324, 545, 8,
    {
        {CScannerDlg::IDC_SUPPLIER_GROUP, ControlKind::GroupBox, "", 9, 3, 295, 32, kNone, kTopLeft, kTopRight},
        {CScannerDlg::IDC_SUPPLIER_LABEL, ControlKind::Text, "Supplier", 19, 18, 26, 8, kNone, kTopLeft, kTopLeft},
        {CScannerDlg::IDC_SUPPLIER, ControlKind::ComboBox, "", 53, 16, 108, 128, kTabStop, kTopLeft, kTopRight},
        {CScannerDlg::IDC_SCAN, ControlKind::PushButton, "Scan", 180, 10, 93, 14, kTabStop | kDisabled, kTopRight,
         kTopRight},
        {CScannerDlg::IDC_CURRENT_SCANNER, ControlKind::Text, "Current Scanner: xxx", 180, 24, 120, 8, kNone, kTopRight,
         kTopRight},
        {CScannerDlg::IDC_DOCUMENTS_GROUP, ControlKind::GroupBox, "Scanned Documents", 8, 39, 306, 500, kNone, kTopLeft,
         kBottomRight},
        {CScannerDlg::IDC_PAGE_LIST, ControlKind::ListView, "", 18, 57, 79, 477, kBorder | kTabStop, kTopLeft,
         kBottomLeft},
        {CScannerDlg::IDC_VIEWER0, ControlKind::Frame, "", 107, 57, 198, 216, kSunken, kTopLeft, kMiddleRight},
        {CScannerDlg::IDC_VIEWER1, ControlKind::Frame, "", 106, 318, 198, 216, kSunken, kMiddleLeft, kBottomRight},
        {CScannerDlg::IDC_FIRST, ControlKind::PushButton, "<< FIRST", 107, 296, 58, 14, kTabStop, kMiddleLeft,
         kMiddleCentre},
        {CScannerDlg::IDC_PAGE0, ControlKind::CenterText, "Static", 169, 280, 76, 12, kNone, kMiddleCentre,
         kMiddleCentre},
        {CScannerDlg::IDC_PREV, ControlKind::PushButton, "< PREV", 107, 280, 58, 14, kTabStop, kMiddleLeft,
         kMiddleCentre},
        {CScannerDlg::IDC_NEXT, ControlKind::PushButton, "NEXT >", 245, 280, 59, 14, kTabStop, kMiddleCentre,
         kMiddleRight},
        {CScannerDlg::IDC_PAGE1, ControlKind::CenterText, "Static", 163, 307, 84, 8, kNone, kMiddleCentre,
         kMiddleCentre},
        {CScannerDlg::IDC_LAST, ControlKind::PushButton, "LAST >>", 245, 296, 59, 14, kTabStop, kMiddleCentre,
         kMiddleRight},
    },
};

// Defined at namespace scope because the base class keeps a reference to it for the dialog's whole
// life.
const RoleFrame kScannerFrame = {kScannerTemplate, kIconScanner, {CScannerDlg::IDC_VIEWER0, CScannerDlg::IDC_VIEWER1},
                                 "ScannerDlg"};

// Takes a one-based page number, so callers add 1 to the map key: key 2 of 5 pages reads "Page 3
// of 5".
QString PageOfPages(int32_t page, int32_t count)
{
    return QStringLiteral("Page %1 of %2").arg(page).arg(count);
}
}

CScannerDlg::CScannerDlg(QWidget* parent)
    : CRoleDialog(kScannerFrame, parent), m_timers([this](int id) { OnTimer(id); }, this)
{
    BindControls();
    ConnectControls();
    OnInitDialog();
}

CScannerDlg::~CScannerDlg()
{
    // The notifier goes first, so that no source event is served while the panes, the pages and
    // the TWAIN library are being taken down.
    StopSourceEvents();
    // Panes let go of their pages before the page map goes.
    for (int pane = 0; pane < kPaneCount; ++pane)
        ClearPane(pane);
    if (IsLoaded()) {
        ReleaseTwain();
        UnloadTwain();
    }
}

void CScannerDlg::BindControls()
{
    m_cbSupplier = Control<QComboBox>(m_controls, IDC_SUPPLIER);
    m_btnScan = Control<QPushButton>(m_controls, IDC_SCAN);
    m_btnFirst = Control<QPushButton>(m_controls, IDC_FIRST);
    m_btnPrev = Control<QPushButton>(m_controls, IDC_PREV);
    m_btnNext = Control<QPushButton>(m_controls, IDC_NEXT);
    m_btnLast = Control<QPushButton>(m_controls, IDC_LAST);
    m_stPage0 = Control<QLabel>(m_controls, IDC_PAGE0);
    m_stPage1 = Control<QLabel>(m_controls, IDC_PAGE1);
    m_lcPages = Control<QTreeWidget>(m_controls, IDC_PAGE_LIST);
    m_stCurrentScanner = Control<QLabel>(m_controls, IDC_CURRENT_SCANNER);
    // A drop-down with an edit field, searched by the type-ahead alone: no completion of its
    // own, and Enter adds no rows.
    m_cbSupplier->setEditable(true);
    m_cbSupplier->setInsertPolicy(QComboBox::NoInsert);
    // Qt gives a combo box a completer as soon as it becomes editable, so it can only be removed
    // after setEditable. ConnectControls needs that call too, since lineEdit() is null before it.
    m_cbSupplier->setCompleter(nullptr);
    m_supplierCombo = new SupplierCombo(*m_cbSupplier);
}

// Only the user's own actions: programmatic changes never reach these handlers.
void CScannerDlg::ConnectControls()
{
    connect(m_cbSupplier->lineEdit(), &QLineEdit::textEdited, this, [this] { SupplierTypeAhead(); });
    connect(m_cbSupplier, &QComboBox::activated, this, [this] { OnCbnSelchangeSupplier(); });
    connect(m_btnScan, &QPushButton::clicked, this, [this] { OnBnClickedScan(); });
    connect(m_btnFirst, &QPushButton::clicked, this, [this] { OnBnClickedFirst(); });
    connect(m_btnPrev, &QPushButton::clicked, this, [this] { OnBnClickedPrev(); });
    connect(m_btnNext, &QPushButton::clicked, this, [this] { OnBnClickedNext(); });
    connect(m_btnLast, &QPushButton::clicked, this, [this] { OnBnClickedLast(); });
    // Mouse events of an item view arrive at its viewport, so the filter is installed there and
    // not on the list itself.
    m_lcPages->viewport()->installEventFilter(this);
}

void CScannerDlg::OnInitDialog()
{
    // The order matters: ResetScanView clears both panes and so needs them created, and the
    // anchors are registered before the saved placement or maximising resizes the dialog. Scan is
    // disabled before the accounts branch, because choosing the supplier there may enable it
    // again.
    CreatePanes();
    AddAboutItem(LoadResourceString(IDS_ABOUTBOX));
    FillSupplierCombo();
    CheckTwain();
    SetUpPageList();
    ResetScanView();
    SetDialogIcon();
    RegisterAnchors();
    ShowCurrentScanner();
    RestorePlacement();
    m_btnScan->setEnabled(false);

    const CScannerApp& app = GetScannerApp();
    if (app.m_bAccountsMode)
        ChooseAccountsSupplier();
    if (app.m_bMaximise)
        showMaximized();
}

void CScannerDlg::FillSupplierCombo()
{
    m_cbSupplier->clear();
    // The supplier's NAID travels as item data, so a selection does not depend on the row's
    // position or text.
    for (const auto& [key, supplier] : GetScannerApp().m_suppliers)
        m_cbSupplier->addItem(Cp1252ToQString(supplier.NAUserRef + " " + supplier.NABusName), supplier.NAID);
    // Qt selects the first item added to an empty combo box by itself; this undoes it, so that no
    // supplier is chosen at the start.
    m_cbSupplier->setCurrentIndex(-1);
    m_cbSupplier->setEditText(QString());
}

// Without a loadable data source manager the program cannot scan at all: it says so and ends.
// The check keeps nothing open.
void CScannerDlg::CheckTwain()
{
    InitTwain(this);
    if (!IsLoaded()) {
        ShowBox("Unable to load Twain Driver.", BoxIcon::Stop, BoxButtons::Ok);
        std::exit(0);
    }
    // ScanDocuments and ChooseScanner each load the manager again through InitTwain.
    ReleaseTwain();
    UnloadTwain();
}

void CScannerDlg::SetUpPageList()
{
    m_lcPages->setColumnCount(1);
    m_lcPages->setHeaderLabels({QStringLiteral("Page")});
    m_lcPages->header()->setDefaultAlignment(Qt::AlignCenter);
    // SelectCurrentPair marks two rows at once; in single selection the second would deselect the
    // first.
    m_lcPages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lcPages->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lcPages->setRootIsDecorated(false);
    m_lcPages->header()->setStretchLastSection(false);
    m_lcPages->setColumnWidth(0, m_lcPages->width() - 2 * m_lcPages->frameWidth());
}

void CScannerDlg::ShowCurrentScanner()
{
    const CScannerApp& app = GetScannerApp();
    m_stCurrentScanner->setText(app.GetManufacturer().empty() ? QStringLiteral("No Previous Scanner")
                                                              : Cp1252ToQString(app.GetProduct()));
}

void CScannerDlg::ChooseAccountsSupplier()
{
    // Setting the index from code does not emit activated, so the handler has to be called
    // directly. With no suppliers the index stays -1 and the handler leaves Scan disabled.
    m_cbSupplier->setCurrentIndex(0);
    OnCbnSelchangeSupplier();
}

bool CScannerDlg::PreTranslateMessage(const WindowMessage& msg)
{
    ProcessMessage(msg);
    return false;
}

void CScannerDlg::OnCbnSelchangeSupplier()
{
    m_nSelectedNAID = m_cbSupplier->currentIndex() >= 0 ? m_cbSupplier->currentData().toInt() : 0;
    m_btnScan->setEnabled(m_nSelectedNAID != 0);
    RestartTypeAhead();
}

void CScannerDlg::SupplierTypeAhead()
{
    m_nSelectedNAID = m_typeAhead.Step(*m_supplierCombo, GetScannerApp().m_suppliers);
    m_btnScan->setEnabled(m_nSelectedNAID != 0);
}

// The row text the list put into the field, or the field this dialog emptied, is where the
// next search starts; a match from before would swallow the next key.
void CScannerDlg::RestartTypeAhead()
{
    m_typeAhead.Restart(*m_supplierCombo);
}

void CScannerDlg::OnBnClickedScan()
{
    // The id is looked up again at the click; an id that matches no supplier starts nothing.
    const Supplier* supplier = FindSupplierById(GetScannerApp().m_suppliers, m_nSelectedNAID);
    if (supplier)
        ScanDocuments(supplier->NASimplexScanning, supplier->NAScanning);
}

void CScannerDlg::OnContextMenu(QPoint globalPos)
{
    // The point is tested against the button's rectangle, so a right click on a disabled Scan also
    // comes here; ChooseScanner then returns at once and no window menu opens.
    if (m_btnScan->rect().contains(m_btnScan->mapFromGlobal(globalPos)))
        ChooseScanner();
    else
        CRoleDialog::OnContextMenu(globalPos);
}

void CScannerDlg::ChooseScanner()
{
    if (!m_btnScan->isEnabled() || !InitTwain(this))
        return;
    TW_IDENTITY chosen {};
    // A failed or cancelled selection leaves the saved scanner as it was. DropUnusableManager
    // unloads the manager only if it did not open; an open one stays loaded for the next Scan.
    if (!m_bDSMOpen || !CallDSM(&chosen, MSG_USERSELECT, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY)) {
        DropUnusableManager();
        return;
    }
    CallDSM(&chosen, MSG_SET, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY);
    CScannerApp& app = GetScannerApp();
    // This changes only the pair held by the application object; ScanDocuments writes
    // LastScanner.VKN once a batch has started.
    app.SetManufacturer(IdentityText(chosen.Manufacturer));
    app.SetProduct(IdentityText(chosen.ProductName));
    m_stCurrentScanner->setText(Cp1252ToQString(app.GetProduct()));
}

void CScannerDlg::ShowPage(int pane, CxImage* image, bool smooth)
{
    ShowPaneImage(pane, image, smooth);
}

CxImage* CScannerDlg::PageAt(int32_t key) const
{
    // Uses find because operator[] would insert an empty entry for a missing key and so raise
    // PageCount.
    const auto found = m_pageMap.find(key);
    return found != m_pageMap.end() ? found->second.get() : nullptr;
}

void CScannerDlg::ShowPages()
{
    SelectCurrentPair();
    // Paints the new selection at once, before the page images are put into the panes.
    repaint();
    const int32_t n = PageCount();
    if (n > 0) {
        if (CxImage* page = PageAt(m_nPageIndex))
            ShowPage(0, page, true);
        else
            ClearPane(0);
    }
    if (n > 1) {
        if (CxImage* page = PageAt(m_nPageIndex + 1))
            ShowPage(1, page, false);
        else
            ClearPane(1);
    }
    UpdatePaging();
}

void CScannerDlg::SelectCurrentPair()
{
    for (int row = 0; row < m_lcPages->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_lcPages->topLevelItem(row);
        const bool inPair = row == m_nPageIndex || row == m_nPageIndex + 1;
        item->setSelected(inPair);
        if (inPair)
            m_lcPages->scrollToItem(item);
    }
}

// With fewer than three pages the two panes show the whole batch, so paging is off. Otherwise Next
// and Last need a page beyond the pair. With 5 pages and index 2 the labels read 3 and 4, and 3 <
// 4 keeps Next enabled; at index 4 the test 5 < 4 fails and the second label is blank, since 6 >
// 5.
void CScannerDlg::UpdatePaging()
{
    const int32_t n = PageCount();
    const int32_t i = m_nPageIndex;
    m_lcPages->setEnabled(true);
    if (n < 3) {
        for (QPushButton* button : {m_btnFirst, m_btnPrev, m_btnNext, m_btnLast})
            button->setEnabled(false);
        m_stPage0->setText(QString());
        m_stPage1->setText(QString());
        return;
    }
    m_btnFirst->setEnabled(i != 0);
    m_btnPrev->setEnabled(i != 0);
    m_btnNext->setEnabled(i + 1 < n - 1);
    m_btnLast->setEnabled(i + 1 < n - 1);
    m_stPage0->setText(i + 1 > n ? QString() : PageOfPages(i + 1, n));
    m_stPage1->setText(i + 2 > n ? QString() : PageOfPages(i + 2, n));
}

void CScannerDlg::ClearPane(int pane)
{
    ShowPaneImage(pane, nullptr, false);
}

void CScannerDlg::ResetScanView()
{
    m_nPageIndex = 0;
    // The panes must let go of their images before m_pageMap.clear() destroys them.
    ClearPane(0);
    ClearPane(1);
    m_lcPages->clear();
    m_lcPages->setEnabled(false);
    m_cbSupplier->setEnabled(true);
    m_pageMap.clear();
    UpdatePaging();
    m_btnScan->setText(QStringLiteral("Scan"));
}

void CScannerDlg::OnBnClickedFirst()
{
    m_nPageIndex = 0;
    ShowPages();
}

void CScannerDlg::OnBnClickedPrev()
{
    // The index can be odd after Last, so stepping back from 1 would give -1 without the limit.
    m_nPageIndex = std::max(0, m_nPageIndex - 2);
    ShowPages();
}

void CScannerDlg::OnBnClickedNext()
{
    // Needs no limit of its own: UpdatePaging enables the button only when index + 2 is still
    // below the page count.
    m_nPageIndex += 2;
    ShowPages();
}

void CScannerDlg::OnBnClickedLast()
{
    // Shows the last two pages even when the count is odd: 5 pages give index 3, so pages 4 and 5.
    // The button is enabled only from three pages on, which keeps the index above 0.
    m_nPageIndex = PageCount() - 2;
    ShowPages();
}

void CScannerDlg::OnNMClickPageList(int row)
{
    // A click below the last row arrives as -1 and leaves the shown pair alone.
    if (row < 0)
        return;
    // Integer division rounds down to the even row that starts the pair: a click on row 3 gives
    // index 2, so pages 3 and 4 are shown.
    m_nPageIndex = row / 2 * 2;
    ShowPages();
}

void CScannerDlg::OnTimer(int id)
{
    if (id == kFirstPageTimer)
        WatchForFirstPage();
    if (id != kBatchTimer)
        return;
    m_timers.KillTimer(kBatchTimer);
    // A slow page is no silence: closing now would cut it and leave the rest in the feeder.
    if (m_nUnstoredPageError == 0 && SourceBusy()) {
        m_timers.SetTimer(kBatchTimer, kBusyCheckMs);
        return;
    }
    // The source may already have been closed by another route; the steps after this block still
    // run, so the batch is wrapped up either way.
    if (CanClose()) {
        CloseSource();
        OnSourceClosed();
    }
    m_nPageIndex = 0;
    ShowPages();
    m_cbSupplier->setEditText(QString());
    RestartTypeAhead();
    // Kept before the selection is reset below: AskRescan compares this id with the next choice
    // and uses the two patterns to find the files that a re-scan replaces.
    m_nLastNAID = m_nSelectedNAID;
    m_strRescanDocs = m_batch.DocumentsPattern();
    m_strRescanBlanks = m_batch.BlanksPattern();
    m_nSelectedNAID = 0;
    if (GetScannerApp().m_bAccountsMode)
        ChooseAccountsSupplier();
    else
        m_btnScan->setEnabled(false);
    m_cbSupplier->setFocus();
}

// A scanner that has fallen silent is closed as at its own request: the supplier stays chosen
// for the next Scan.
void CScannerDlg::WatchForFirstPage()
{
    // The timer is stopped first and set again only while the source is busy, so it cannot fire
    // again during the closing below.
    m_timers.KillTimer(kFirstPageTimer);
    if (!IsSourceEnabled())
        return;
    if (SourceBusy()) {
        m_timers.SetTimer(kFirstPageTimer, kBusyCheckMs);
        return;
    }
    if (CanClose()) {
        CloseSource();
        OnSourceClosed();
    }
}

void CScannerDlg::OnSourceClosed()
{
    // Events stop before the library that serves them is unloaded. The dialog is enabled before
    // the two reports, because their message boxes wait for the user and closeEvent refuses to
    // close a disabled dialog.
    StopSourceEvents();
    if (IsLoaded()) {
        ReleaseTwain();
        UnloadTwain();
    }
    UpdatePaging();
    setEnabled(true);
    ReportDeviceFailure();
    ReportUnstoredPage();
}

void CScannerDlg::OnTransferCancelled()
{
    if (!CanClose())
        return;
    CloseSource();
    OnSourceClosed();
    // Empties the view and the page map only; files already stored stay on disk.
    ResetScanView();
}

// While a batch runs the dialog is disabled, and the window manager's close is refused too.
void CScannerDlg::closeEvent(QCloseEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    CRoleDialog::closeEvent(event);
}

bool CScannerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lcPages->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // itemAt expects viewport coordinates, which is what the event carries because the
            // filter watches the viewport.
            QTreeWidgetItem* item = m_lcPages->itemAt(mouse->position().toPoint());
            OnNMClickPageList(item ? m_lcPages->indexOfTopLevelItem(item) : -1);
        }
    }
    // The release is passed on rather than consumed, so the list still does its own mouse
    // handling.
    return CRoleDialog::eventFilter(watched, event);
}
