/*
 * Sets up a temporary program folder in which CScannerDlg runs against a loadable manager library,
 * and drives the dialog as a user, a scanner and a timer would. SetUp enters the folder, loads the
 * library and creates the app; a test then adds suppliers, scripts sources and pages, opens the
 * dialog and scans. The dialog loads the same library file, so scripts set through m_manager reach
 * it and Count reads back what it asked of the manager. ScriptPages leaves its page count in
 * m_scriptedPages, which tells ScanFor when to stop waiting.
 */
#include "ScannerDlgFixture.h"

#include "EventPump.h"
#include "FileFind.h"
#include "PageFixtures.h"
#include "store/DocumentStore.h"

#include <QComboBox>
#include <QImage>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>

namespace {
// Gives null when the library has no such symbol; SetUp relies on this to tell the scripted
// manager from another one.
template <typename Proc>
Proc Function(void* library, const char* name)
{
    return reinterpret_cast<Proc>(dlsym(library, name));
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies text into a TWAIN text field, cut to fit, NUL-ended.
template <size_t N>
void SetIdentityText(char (&field)[N], const std::string& text)
{
    // One byte is held back for the NUL: in a 34-byte field a 40-character text keeps 33
    // characters, while "FUJITSU" is followed by 27 zero bytes.
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

QImage WhitePage()
{
    QImage white(kA4Width300, kA4Height300, QImage::Format_Mono);
    white.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    white.fill(1);
    return white;
}
}

void ScannerDlgFixture::SetUp()
{
    // Window placements and the manager's settings go to the test's own folder, which goes with
    // the test even when a death test's child ends without its static destructors.
    setenv("XDG_CONFIG_HOME", m_folder.PathOf("config").c_str(), 1);
    ASSERT_NE(getcwd(m_previousDir, sizeof m_previousDir), nullptr);
    ASSERT_EQ(chdir(m_folder.Path().c_str()), 0);
    const std::string library = m_folder.CopyExecutable(ManagerLibrary());
    m_folder.CopyExecutable(TWAINDSM_WORKER);
    // The dialog loads this same file, so it meets the script set here.
    m_manager = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(m_manager, nullptr) << dlerror();
    m_documentDib = m_folder.PathOf("document.dib");
    m_blankDib = m_folder.PathOf("blank.dib");
    constexpr int32_t kPelsPerMeter300 = 11811;
    // 300 dots per inch divided by 0.0254 metres per inch gives 11811 dots per metre.
    WriteBytes(m_documentDib, PackedDibFromMono(TextPageImage(), true, true, kPelsPerMeter300));
    WriteBytes(m_blankDib, PackedDibFromMono(WhitePage(), true, true, kPelsPerMeter300));
    // A derived fixture may name a manager without the script functions; only a scripted one is
    // reset here to no sources and no pages.
    if (Function<ScriptSourcesProc>(m_manager, kScriptSourcesName)) {
        ScriptSources({});
        ScriptPages("");
    }
    m_app = std::make_unique<CScannerApp>();
    m_app->InitFolders();
}

void ScannerDlgFixture::TearDown()
{
    m_dlg.reset();
    m_app.reset();
    // m_folder is a member and is removed after TearDown, so the process must have left it by
    // then.
    ASSERT_EQ(chdir(m_previousDir), 0);
}

void ScannerDlgFixture::AddSuppliers()
{
    for (const auto& [id, ref, name] : {std::tuple{7, "ACM", "Acme Feeds"}, std::tuple{9, "BRN", "Brennan Vets"}}) {
        Supplier supplier;
        supplier.NAID = id;
        supplier.NAUserRef = ref;
        supplier.NABusName = name;
        supplier.NASeq = ref;
        supplier.NAScanning = 301;
        StoreSupplier(m_app->m_suppliers, supplier);
    }
}

void ScannerDlgFixture::OpenDialog()
{
    // When a dialog is already open, the new one is constructed first and the old one is destroyed
    // on assignment.
    m_dlg = std::make_unique<CScannerDlg>();
    m_dlg->show();
}

TW_IDENTITY MakeSource(const std::string& manufacturer, const std::string& family, const std::string& product)
{
    TW_IDENTITY id {};
    SetIdentityText(id.Manufacturer, manufacturer);
    SetIdentityText(id.ProductFamily, family);
    SetIdentityText(id.ProductName, product);
    return id;
}

void ScannerDlgFixture::ScriptSources(const std::vector<TW_IDENTITY>& sources, int userSelect)
{
    Function<ScriptSourcesProc>(m_manager, kScriptSourcesName)(sources.data(), int(sources.size()), userSelect);
}

void ScannerDlgFixture::ScriptPages(const std::string& kinds)
{
    std::vector<const char*> pages;
    // The pointers refer to the fixture's own path strings. A letter other than D or B becomes
    // null, the cancelled transfer: "DBC" gives document, blank, null.
    for (char kind : kinds)
        pages.push_back(kind == 'D' ? m_documentDib.c_str() : kind == 'B' ? m_blankDib.c_str() : nullptr);
    Function<ScriptPagesProc>(m_manager, kScriptPagesName)(pages.data(), int(pages.size()));
    m_scriptedPages = int(pages.size());
}

void ScannerDlgFixture::ScriptLostDevice()
{
    Function<ScriptLostDeviceProc>(m_manager, kScriptLostDeviceName)();
}

int ScannerDlgFixture::Count(TW_UINT16 dat, TW_UINT16 msg) const
{
    return Function<ScriptCountProc>(m_manager, kScriptCountName)(dat, msg);
}

void ScannerDlgFixture::PressScan(int32_t id)
{
    QComboBox* combo = m_dlg->m_cbSupplier;
    combo->setCurrentIndex(combo->findData(id));
    m_dlg->OnCbnSelchangeSupplier();
    m_dlg->OnBnClickedScan();
}

void ScannerDlgFixture::ScanFor(int32_t id)
{
    // The wait below also ends when the dialog is enabled again, as after a refused or cancelled
    // scan. With no scripted pages it ends at once, since a count of 0 is enough. A timeout is not
    // reported here; the test's own checks must catch it.
    PressScan(id);
    // The pages arrive through the event loop; the batch is stored once the source is quiet.
    PumpUntil([this] { return Count(DAT_IMAGENATIVEXFER, MSG_GET) >= m_scriptedPages || m_dlg->isEnabled(); }, 60000);
    PumpFor(20);
}

void ScannerDlgFixture::EndBatch()
{
    m_dlg->OnTimer(CScannerDlg::kBatchTimer);
}

void ScannerDlgFixture::WaitForNextSecond()
{
    // Batch stamps count whole seconds, so two batches within one second would share their file
    // names. The 1500 ms limit leaves room for a full second to pass.
    const std::time_t start = std::time(nullptr);
    PumpUntil([start] { return std::time(nullptr) != start; }, 1500);
}

std::vector<std::string> ScannerDlgFixture::PagesIn(const std::string& storeFolder, int32_t id) const
{
    // A supplier without a folder gives an empty list, the same as an empty folder. Sorting lets
    // tests compare the whole list in page order.
    const std::string folder = FindSupplierFolder(storeFolder, id);
    std::vector<std::string> names = folder.empty() ? std::vector<std::string> {} : ListPageFiles(folder);
    std::sort(names.begin(), names.end());
    return names;
}
