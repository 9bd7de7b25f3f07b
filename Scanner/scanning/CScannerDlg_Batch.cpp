// Starting a scan batch, storing its pages as they arrive, and the source's events.
#include "scanning/CScannerDlg.h"

#include "app/CScannerApp.h"
#include "AtomicWrite.h"
#include "Cp1252.h"
#include "FileFind.h"
#include "FileOps.h"
#include "MessageBox.h"
#include "scanning/IdentityText.h"
#include "store/DocumentStore.h"

#include <QComboBox>
#include <QLabel>
#include <QSocketNotifier>
#include <QTreeWidget>

#include <strings.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr const char* kLastScannerFile = "LastScanner.VKN";
// The office's own scanner, taken when no saved scanner is found (not in accounts mode).
constexpr const char* kFallbackManufacturer = "FUJITSU";
constexpr const char* kFallbackProduct = "PaperStream IP fi-6110dj";
constexpr const char* kCameraFamily = "Digital Camera";

std::string Format(std::string text, const std::vector<std::string>& values)
{
    size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("%s", at);
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Families "D", "digital" and "Digital Camera" all name a camera; "Digital Camera 2" does not.
bool IsCameraFamily(const std::string& family)
{
    return family.size() <= std::strlen(kCameraFamily) &&
           strncasecmp(family.c_str(), kCameraFamily, family.size()) == 0;
}

// Full paths of the files matching a "<folder>/<name pattern>" path.
std::vector<std::string> MatchingFiles(const std::string& pattern)
{
    std::vector<std::string> paths;
    const std::string folder = FolderOf(pattern);
    for (const FoundFile& match : FindFiles(folder, FileNameOf(pattern)))
        if (!match.isDirectory)
            paths.push_back(folder + "/" + match.name);
    return paths;
}

// The supplier's existing folder in parent, whatever its name now, else its new folder's path.
std::string SupplierFolder(const std::string& parent, const Supplier& supplier)
{
    const std::string found = FindSupplierFolder(parent, supplier.NAID);
    return found.empty() ? NewSupplierFolderPath(parent, supplier) : found;
}

// "2 pages of this batch were kept."
std::string KeptPages(int32_t pages)
{
    if (pages == 0)
        return "No pages of this batch were kept.";
    if (pages == 1)
        return "1 page of this batch was kept.";
    return std::to_string(pages) + " pages of this batch were kept.";
}

// What the user reads when the scanner failed (reason in UTF-8, empty when the source gave
// none), stopped answering, crashed or was stopped at its own button: sheets may still lie in
// the feeder.
std::string DeviceFailureText(TW_UINT16 condition, const std::string& reason, int32_t keptPages)
{
    if (condition == TWCC_BUMMER)
        return "The scanner stopped working. " + KeptPages(keptPages);
    if (condition == TWCC_CANCELLEDATDEVICE)
        return "Scanning was stopped at the scanner. " + KeptPages(keptPages);
    std::string text;
    if (!reason.empty())
        text = "The scanner reported an error: " + Utf8ToCp1252(reason) + ". ";
    else if (condition != TWCC_CHECKDEVICEONLINE)
        text = "The scanner reported an error. ";
    if (condition == TWCC_CHECKDEVICEONLINE)
        text += reason.empty() ? "The scanner does not respond. " : "It no longer responds. ";
    return text + KeptPages(keptPages);
}

// "Page 5 could not be saved: No space left on device. Scanning was stopped. 4 pages of this
// batch were kept."
std::string UnstoredPageText(int32_t page, const std::string& reason, int32_t keptPages)
{
    return "Page " + std::to_string(page) + " could not be saved: " + reason + ". Scanning was stopped. " +
           KeptPages(keptPages);
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return local;
}
}

void CScannerDlg::ScanDocuments(bool oneSided, int32_t scanning)
{
    AskRescan();
    m_batch.Reset();
    // The panes borrow the pages of the map: both go in one step, also when the batch then
    // fails to start.
    ResetScanView();
    const Supplier* supplier = FindSupplierById(GetScannerApp().m_suppliers, m_nSelectedNAID);
    if (!supplier || !PrepareFolders(*supplier))
        return;
    m_batch.Stamp(LocalNow());
    if (!InitTwain(this))
        return;
    if (!ChooseSource() || RefuseSource()) {
        ReleaseAndUnload();
        return;
    }
    m_bSourceSelected = true;
    CScannerApp& app = GetScannerApp();
    app.SetManufacturer(IdentityText(m_SourceId.Manufacturer));
    app.SetProduct(IdentityText(m_SourceId.ProductName));
    m_stCurrentScanner->setText(Cp1252ToQString(app.GetProduct()));
    if (!Acquire(oneSided, scanning)) {
        ReportUnusableScanner();
        ReleaseAndUnload();
        return;
    }
    setEnabled(false);
    WriteLastScanner();
    StartSourceEvents();
    m_timers.SetTimer(kFirstPageTimer, kBusyCheckMs);
}

// Scanning the same supplier again may replace the batch that ended last.
void CScannerDlg::AskRescan()
{
    if (m_nLastNAID != m_nSelectedNAID)
        return;
    if (ShowBox("Is this a Re-Scan of the previous documents?", BoxIcon::Question, BoxButtons::YesNo) != IDYES)
        return;
    std::vector<std::string> files = MatchingFiles(m_strRescanDocs);
    for (const std::string& blank : MatchingFiles(m_strRescanBlanks))
        files.push_back(blank);
    for (const std::string& file : files)
        DeleteFile(file);
}

bool CScannerDlg::PrepareFolders(const Supplier& supplier)
{
    const CScannerApp& app = GetScannerApp();
    std::vector<std::string> store{GetScannedDocumentsDir()};
    if (!app.GetUserScanDir().empty())
        store.push_back(app.GetUserScanDir());
    store.push_back(app.GetUnprocessedDir());
    store.push_back(app.GetBlanksDir());
    std::string missing = CreateFolders(store);
    if (missing.empty()) {
        const std::string unprocessed = SupplierFolder(app.GetUnprocessedDir(), supplier);
        const std::string blanks = SupplierFolder(app.GetBlanksDir(), supplier);
        missing = CreateFolders({unprocessed, blanks});
        m_batch.m_strUnprocessedFolder = unprocessed;
        m_batch.m_strBlanksFolder = blanks;
    }
    if (missing.empty())
        return true;
    m_batch.Reset();
    ShowBox(missing + " does not exist. Cannot save the documents", BoxIcon::Exclamation, BoxButtons::Ok);
    return false;
}

// The saved scanner, else the office's own one; else the user is asked to pick one.
bool CScannerDlg::ChooseSource()
{
    return FindSavedOrFallbackSource() || PromptForSource();
}

bool CScannerDlg::FindSavedOrFallbackSource()
{
    const CScannerApp& app = GetScannerApp();
    const std::string manufacturer = app.GetManufacturer(), product = app.GetProduct();
    const bool saved = !manufacturer.empty() || !product.empty();
    TW_IDENTITY source {};
    for (TW_UINT16 msg = MSG_GETFIRST; CallDSM(&source, msg, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY);
         msg = MSG_GETNEXT) {
        const std::string sourceMaker = IdentityText(source.Manufacturer);
        const std::string sourceProduct = IdentityText(source.ProductName);
        const bool savedOne = saved && sourceMaker == manufacturer && StartsWith(sourceProduct, product);
        const bool fallback =
            !app.m_bAccountsMode && sourceMaker == kFallbackManufacturer && StartsWith(sourceProduct, kFallbackProduct);
        if (savedOne || fallback) {
            CallDSM(&source, MSG_SET, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY);
            m_SourceId = source;
            return true;
        }
    }
    return false;
}

bool CScannerDlg::PromptForSource()
{
    const CScannerApp& app = GetScannerApp();
    const bool saved = !app.GetManufacturer().empty() || !app.GetProduct().empty();
    const std::string notFound = "'%s - %s' not found. Would you like to select a different device to aquire images from?";
    std::string question;
    if (saved)
        question = Format(notFound, {app.GetManufacturer(), app.GetProduct()});
    else if (app.m_bAccountsMode)
        question = "No scanner found. Would you like to select a device to aquire images from?";
    else
        question = Format(notFound, {kFallbackManufacturer, kFallbackProduct});
    if (ShowBox(question, BoxIcon::Question, BoxButtons::YesNo) != IDYES)
        return false;
    if (!CallDSM(&m_SourceId, MSG_USERSELECT, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY))
        return false;
    CallDSM(&m_SourceId, MSG_SET, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY);
    return true;
}

// A source without a family, or a camera, cannot scan a batch of paper.
bool CScannerDlg::RefuseSource()
{
    const std::string family = IdentityText(m_SourceId.ProductFamily);
    if (family.empty())
        return true;
    if (IsCameraFamily(family)) {
        ShowBox("Cannot capture images from Digital Camera", BoxIcon::Information, BoxButtons::Ok);
        return true;
    }
    return false;
}

// The source did not open or take its settings: it did not answer in time, or its driver
// crashed. Either way the next Scan tries it afresh.
void CScannerDlg::ReportUnusableScanner()
{
    if (m_nLastRC != TWRC_FAILURE)
        return;
    const std::string scanner = "The scanner " + IdentityText(m_SourceId.ProductName);
    if (m_Status.ConditionCode == TWCC_CHECKDEVICEONLINE)
        ShowBox(scanner + " does not respond. Press Scan to try again once it answers, or right-click Scan to "
                          "choose another scanner.",
                BoxIcon::Exclamation, BoxButtons::Ok);
    else if (m_Status.ConditionCode == TWCC_BUMMER)
        ShowBox(scanner + " stopped working. Press Scan to try again.", BoxIcon::Exclamation, BoxButtons::Ok);
}

void CScannerDlg::DropUnusableManager()
{
    if (!m_bDSMOpen)
        ReleaseAndUnload();
}

void CScannerDlg::ReleaseAndUnload()
{
    ReleaseTwain();
    UnloadTwain();
}

void CScannerDlg::CopyImage(TW_HANDLE hBitmap, const TW_IMAGEINFO&)
{
    // The batch cannot end under a message box that storing this page may raise.
    m_timers.KillTimer(kBatchTimer);
    m_timers.KillTimer(kFirstPageTimer);
    const void* dib = DsmGlobalLock(m_hTwainDll, hBitmap);
    ScanBatch::StoredPage stored = m_batch.StorePage(dib, DsmGlobalSize(m_hTwainDll, hBitmap));
    DsmGlobalUnlock(m_hTwainDll, hBitmap);
    if (stored.error != 0) {
        // The batch ends as soon as this transfer has returned: every further sheet would be
        // pulled through the scanner and lost.
        m_nUnstoredPageError = stored.error;
        m_timers.SetTimer(kBatchTimer, 0);
        return;
    }
    if (stored.image)
        ShowNewPage(std::move(stored.image));
    m_timers.SetTimer(kBatchTimer, kBatchQuietMs);
}

int CScannerDlg::ShouldTransfer(const TW_IMAGEINFO&)
{
    return m_nUnstoredPageError != 0 ? 2 : 0;
}

void CScannerDlg::ReportUnstoredPage()
{
    if (m_nUnstoredPageError == 0)
        return;
    const int32_t kept = m_batch.m_nDocCount + m_batch.m_nBlankCount;
    const std::string text = UnstoredPageText(kept + 1, SystemErrorText(m_nUnstoredPageError), kept);
    m_nUnstoredPageError = 0;
    ShowBox(text, BoxIcon::Exclamation, BoxButtons::Ok);
}

// Pages are shown as they arrive: the first above, the second below, and from the third on the
// one before (smoothed) above the newest. Paging waits for the end of the batch.
void CScannerDlg::ShowNewPage(std::unique_ptr<CxImage> page)
{
    const int32_t key = PageCount();
    m_pageMap[key] = std::move(page);
    const int32_t n = key + 1;
    if (n == 1) {
        ShowPage(0, PageAt(0), false);
    } else if (n == 2) {
        ShowPage(1, PageAt(1), false);
    } else {
        ShowPage(0, PageAt(n - 2), true);
        ShowPage(1, PageAt(n - 1), false);
    }
    auto* row = new QTreeWidgetItem(m_lcPages, {QString::number(n)});
    row->setTextAlignment(0, Qt::AlignCenter);
    m_lcPages->scrollToItem(row);
}

void CScannerDlg::ReportDeviceFailure()
{
    if (m_nDeviceCondition == TWCC_SUCCESS)
        return;
    const std::string text =
        DeviceFailureText(m_nDeviceCondition, m_strDeviceError, m_batch.m_nDocCount + m_batch.m_nBlankCount);
    // Told once: the end-of-batch timer may close again while the box is open.
    m_nDeviceCondition = TWCC_SUCCESS;
    m_strDeviceError.clear();
    ShowBox(text, BoxIcon::Exclamation, BoxButtons::Ok);
}

void CScannerDlg::WriteLastScanner()
{
    const CScannerApp& app = GetScannerApp();
    if (TrimWhite(app.GetManufacturer()).empty() && TrimWhite(app.GetProduct()).empty())
        return;
    const std::string text = "MANUFACTURER=" + app.GetManufacturer() + "\r\nPRODUCT=" + app.GetProduct() + "\r\n";
    // Written whole: the scan thread already runs, and a crash must not leave the file half written.
    WriteFileAtomically(kLastScannerFile, [&text](FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

void CScannerDlg::StartSourceEvents()
{
    TW_INT32 fd = -1;
    if (!GetEventDescriptor(fd))
        return;
    m_sourceEvents = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_sourceEvents, &QSocketNotifier::activated, this, [this] { OnSourceEvent(); });
}

void CScannerDlg::StopSourceEvents()
{
    if (!m_sourceEvents)
        return;
    // It may be the notifier whose activation is being served: it goes once that returns.
    m_sourceEvents->setEnabled(false);
    m_sourceEvents->deleteLater();
    m_sourceEvents = nullptr;
}

// The descriptor stays readable while an event waits, so nothing is lost while the notifier
// rests: it rests while a transfer runs, since message boxes raised then run their own loops.
void CScannerDlg::OnSourceEvent()
{
    QSocketNotifier* notifier = m_sourceEvents;
    notifier->setEnabled(false);
    PreTranslateMessage(WindowMessage{this, kTwainEventMessage, 0, 0});
    if (m_sourceEvents == notifier)
        notifier->setEnabled(true);
}
