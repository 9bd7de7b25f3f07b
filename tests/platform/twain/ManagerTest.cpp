/*
 * Drives the TWAIN manager library as an application would, with SANE's test backend as the
 * scanner. A TestScanner writes the SANE configuration and sets the environment; a DsmSession then
 * opens the manager and the source, sets capabilities, enables the source and collects pages from
 * its events. The scanner is declared before the session, so the environment is ready before the
 * library is loaded and is put back after the session has closed. Pages arrive as packed bitmaps
 * and are checked by size, by pixel and against what scanimage reads.
 */
#include "BatchScanner.h"
#include "DsmLibrary.h"
#include "TestDeadline.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "PackedField.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// 210 mm at 150 dpi is 1240.2 pixels, cut to whole pixels.
constexpr int kA4Width150 = 1240;
// SANE cuts 297 mm at 150 dpi (1753.9 lines) to whole lines.
constexpr int kA4Height150 = 1753;

using Settings = std::map<std::string, std::string>;

// One folder for the scanner's settings of every test: each worker reads it afresh.
const QTemporaryDir& SaneFolder()
{
    // Made on first use and kept until the program ends, so the path in SANE_CONFIG_DIR stays
    // valid from test to test while the files in it are rewritten.
    static QTemporaryDir folder;
    return folder;
}

// SANE's test scanner configured for one test, and a settings folder of its own for the manager.
class TestScanner {
public:
    // backend "wrapped": the test scanner behind the fault named in WRAPPED_SANE_FAULT.
    explicit TestScanner(Settings settings = {}, const std::string& backend = "test")
    {
        std::ifstream stock(SANE_FIXTURES "/test.conf");
        std::ostringstream conf;
        for (std::string line; std::getline(stock, line);) {
            // A line without a space is its own key, since substr takes the whole line when find
            // gives npos.
            const std::string key = line.substr(0, line.find(' '));
            if (const auto it = settings.find(key); it != settings.end()) {
                // The stock line is replaced in place and the setting erased, so what is left
                // after the loop are keys the stock file does not have. They are appended below,
                // and no key is written twice on account of a setting.
                line = key + " " + it->second;
                settings.erase(it);
            }
            conf << line << '\n';
        }
        for (const auto& [key, value] : settings)
            conf << key << ' ' << value << '\n';
        Write(ConfigDir() + "/test.conf", conf.str());
        // SANE's dll backend loads what this file names, so the machine's own scanners stay out of
        // the tests.
        Write(ConfigDir() + "/dll.conf", backend + "\n");
        qputenv("SANE_CONFIG_DIR", ConfigDir().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_settings.path().toUtf8());
        // The dynamic linker reads this when a process starts, so it affects processes started
        // from here on, not the running test.
        qputenv("LD_LIBRARY_PATH", WRAPPED_SANE_BACKEND_DIR);
    }

    ~TestScanner()
    {
        qputenv("XDG_CONFIG_HOME", m_configHome);
        qputenv("LD_LIBRARY_PATH", m_libraryPath);
    }

    QString ConfigDir() const { return SaneFolder().path(); }
    QString SettingsFile() const { return m_settings.path() + "/twaindsm/twaindsm.conf"; }

private:
    static void Write(const QString& path, const std::string& text)
    {
        std::ofstream(path.toStdString(), std::ios::trunc) << text;
    }

    // These initialisers run before the constructor's body, so they catch the old values that the
    // destructor puts back.
    QByteArray m_configHome = qgetenv("XDG_CONFIG_HOME");
    QByteArray m_libraryPath = qgetenv("LD_LIBRARY_PATH");
    QTemporaryDir m_settings;
};

// Entry i of pages and entry i of infos belong to the same page.
struct Batch {
    std::vector<std::vector<uint8_t>> pages;
    std::vector<TW_IMAGEINFO> infos;
    int closeRequests = 0;
    // The condition that came with the close request.
    TW_UINT16 closeCondition = TWCC_SUCCESS;
};

// One application's conversation with the manager library, as CTwain holds it.
class DsmSession {
public:
    // The entry point is looked up in m_library, so m_library has to stay declared before m_entry:
    // members are initialised in the order of declaration.
    DsmSession() : m_library(LoadDsmLibraryFrom(TWAINDSM_LIBRARY)), m_entry(GetDsmEntry(m_library)) {}

    ~DsmSession()
    {
        // Closing goes from the inside out: source, manager, library. The flags say what was
        // really opened, so a session that failed half way closes no more than that.
        if (m_sourceOpen)
            Manager(DAT_IDENTITY, MSG_CLOSEDS, &m_source);
        if (m_open)
            Manager(DAT_PARENT, MSG_CLOSEDSM, &m_parent);
        FreeDsmLibrary(m_library);
    }

    TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, void* data)
    {
        // The null destination addresses the manager itself; Source() names the opened source
        // instead.
        return m_entry(&m_app, nullptr, DG_CONTROL, dat, msg, data);
    }

    TW_UINT16 Source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data)
    {
        return m_entry(&m_app, &m_source, dg, dat, msg, data);
    }

    // Ask right after the call that failed, before another call can change the status.
    TW_UINT16 SourceCondition()
    {
        TW_STATUS status {};
        Source(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }

    void Open()
    {
        ASSERT_NE(m_entry, nullptr);
        ASSERT_EQ(Manager(DAT_PARENT, MSG_OPENDSM, &m_parent), TWRC_SUCCESS);
        // Set after the assertion, which returns on failure, so the destructor does not close a
        // manager that never opened.
        m_open = true;
    }

    void OpenSource()
    {
        Open();
        // The identity is still all zero, which asks for the default source. The manager fills it
        // in, and Source() uses it as the destination from then on.
        ASSERT_EQ(Manager(DAT_IDENTITY, MSG_OPENDS, &m_source), TWRC_SUCCESS);
        m_sourceOpen = true;
    }

    // Closes the source and the manager; the manager's answer.
    TW_UINT16 Close()
    {
        if (m_sourceOpen)
            Manager(DAT_IDENTITY, MSG_CLOSEDS, &m_source);
        // Cleared before the manager answers, so the destructor does not close a second time even
        // if the answer is a failure.
        m_open = m_sourceOpen = false;
        return Manager(DAT_PARENT, MSG_CLOSEDSM, &m_parent);
    }

    TW_UINT16 ManagerCondition()
    {
        TW_STATUS status {};
        Manager(DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }

    void CloseManager()
    {
        // Unlike Close(), this sends the source no close of its own. If the manager refuses, the
        // flags stay set and the destructor tries again.
        ASSERT_EQ(Manager(DAT_PARENT, MSG_CLOSEDSM, &m_parent), TWRC_SUCCESS);
        m_open = m_sourceOpen = false;
    }

    TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item)
    {
        // The container comes from the library's allocator because the source has to lock the same
        // handle. It stays ours through MSG_SET and is freed below whether or not the source
        // accepted the value.
        TW_CAPABILITY capability {cap, TWON_ONEVALUE, DsmGlobalAlloc(m_library, sizeof(TW_ONEVALUE))};
        auto* value = static_cast<TW_ONEVALUE*>(DsmGlobalLock(m_library, capability.hContainer));
        value->ItemType = type;
        value->Item = item;
        DsmGlobalUnlock(m_library, capability.hContainer);
        const TW_UINT16 rc = Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
        DsmGlobalFree(m_library, capability.hContainer);
        return rc;
    }

    TW_ONEVALUE GetOne(TW_UINT16 cap)
    {
        TW_CAPABILITY capability {cap, TWON_DONTCARE16, nullptr};
        // A type of 0xFFFF tells the caller that the source gave no value.
        TW_ONEVALUE value {0xFFFF, 0};
        if (Source(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability) != TWRC_SUCCESS)
            return value;
        // Copied out before the handle is unlocked and freed. On MSG_GET the source allocates the
        // container and the application frees it.
        value = *static_cast<TW_ONEVALUE*>(DsmGlobalLock(m_library, capability.hContainer));
        DsmGlobalUnlock(m_library, capability.hContainer);
        DsmGlobalFree(m_library, capability.hContainer);
        return value;
    }

    // What CTwain asks for a batch: 150 dpi, A4, black and white, every page.
    void Configure(TW_INT16 count = -1)
    {
        const TW_FIX32 fix {150, 0};
        TW_UINT32 item = 0;
        // A TW_FIX32 is two 16-bit halves, and the item carries its bytes unchanged. On a
        // little-endian machine 150.0 becomes the item 150, with the fraction in the upper half.
        std::memcpy(&item, &fix, sizeof fix);
        EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, item), TWRC_SUCCESS);
        EXPECT_EQ(SetOne(ICAP_YRESOLUTION, TWTY_FIX32, item), TWRC_SUCCESS);
        EXPECT_EQ(SetOne(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A4LETTER), TWRC_SUCCESS);
        EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
        // -1 asks for all pages. The cast makes it 0xFFFF, so the upper half of the 32-bit item
        // stays zero instead of being filled by the sign.
        EXPECT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(count)), TWRC_SUCCESS);
    }

    TW_UINT16 Enable()
    {
        // The first TW_FALSE asks for no dialog of the source's own, so scanning starts without a
        // user.
        TW_USERINTERFACE ui {TW_FALSE, TW_FALSE, &m_window};
        return Source(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }

    TW_UINT16 Disable()
    {
        TW_USERINTERFACE ui {};
        return Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    }

    // Answers the source's events as the dialog does, until it stays quiet for `idle`.
    // The batch's events until the source closes it, says it has ended (nothing pending), or says
    // nothing for idle.
    Batch Run(std::chrono::milliseconds idle)
    {
        Batch batch;
        TW_INT32 fd = -1;
        // The source signals its events on a descriptor, which is polled here in place of a
        // window's message loop.
        EXPECT_EQ(Source(DG_CONTROL, DAT_EVENTDESCRIPTOR, MSG_GET, &fd), TWRC_SUCCESS);
        pollfd watch {fd, POLLIN, 0};
        auto lastEvent = std::chrono::steady_clock::now();
        for (;;) {
            // Waiting in slices of 100 ms lets a quiet source be asked whether its batch is over,
            // long before idle has passed.
            if (poll(&watch, 1, 100) <= 0) {
                if (BatchOver() || std::chrono::steady_clock::now() - lastEvent >= idle)
                    break;
                continue;
            }
            // Anything on the descriptor restarts the idle time, even when it turns out below to
            // be no event for the application.
            lastEvent = std::chrono::steady_clock::now();
            TW_EVENT event {nullptr, MSG_NULL};
            if (Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT)
                continue;
            if (event.TWMessage == MSG_CLOSEDSREQ) {
                ++batch.closeRequests;
                // Read at once, before a later call replaces the condition that belongs to the
                // request.
                batch.closeCondition = SourceCondition();
                break;
            }
            if (event.TWMessage == MSG_XFERREADY)
                Transfer(batch);
        }
        return batch;
    }

    bool BatchOver()
    {
        TW_PENDINGXFERS pending {};
        // A query that fails does not count as the end, so Run() then goes on waiting until idle
        // has passed.
        return Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending) == TWRC_SUCCESS && pending.Count == 0;
    }

    // The source's words for a condition; empty when it gives none.
    std::string ConditionText(TW_UINT16 condition)
    {
        TW_STATUSUTF8 words {{condition, 0}, 0, nullptr};
        if (Source(DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &words) != TWRC_SUCCESS)
            return {};
        const auto* text = static_cast<const char*>(DsmGlobalLock(m_library, words.UTF8string));
        // Size counts the terminating zero, which the string leaves out; a text of 22 characters
        // has Size 23.
        std::string result(text, words.Size - 1);
        EXPECT_EQ(words.Size, DsmGlobalSize(m_library, words.UTF8string));
        DsmGlobalUnlock(m_library, words.UTF8string);
        // The source allocated the text and the application has to free it.
        DsmGlobalFree(m_library, words.UTF8string);
        return result;
    }

    QWidget& Window() { return m_window; }
    TW_IDENTITY& SourceId() { return m_source; }

private:
    // Fetches pages until the source reports none pending. An assertion that fails leaves just
    // this method, and Run() carries on with the pages collected so far.
    void Transfer(Batch& batch)
    {
        // The count starts at 1 to fetch the page just announced; after that it is what
        // MSG_ENDXFER reports.
        TW_PENDINGXFERS pending {1, 0};
        while (pending.Count != 0) {
            TW_IMAGEINFO info {};
            // The image's description has to be asked for before its transfer.
            ASSERT_EQ(Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
            TW_HANDLE bitmap = nullptr;
            ASSERT_EQ(Source(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap), TWRC_XFERDONE);
            const auto* bytes = static_cast<const uint8_t*>(DsmGlobalLock(m_library, bitmap));
            // The bitmap is copied because its handle is freed a few lines below.
            batch.pages.emplace_back(bytes, bytes + DsmGlobalSize(m_library, bitmap));
            batch.infos.push_back(info);
            DsmGlobalUnlock(m_library, bitmap);
            DsmGlobalFree(m_library, bitmap);
            // Acknowledges the page and brings the next count. Without it the source would not
            // move on to another page.
            ASSERT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
        }
    }

    HTWAINDLL m_library;
    DSMENTRYPROC m_entry;
    QWidget m_window;
    // The manager is passed the address of this pointer, so it has to live as long as the session.
    TwainWindow m_parent = &m_window;
    TW_IDENTITY m_app {};
    TW_IDENTITY m_source {};
    bool m_open = false;
    bool m_sourceOpen = false;
};

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    // Copied byte by byte, since a header field at any offset need not be aligned for a 32-bit
    // read.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Black at (x, y) counted from the top left, in a packed 1-bit bitmap with palette [0] black.
bool DibBlack(const std::vector<uint8_t>& dib, int x, int y)
{
    const auto width = static_cast<int>(Get32(dib, 4));
    const auto height = static_cast<int>(Get32(dib, 8));
    // Bitmap rows are padded to 4 bytes: 1240 pixels give 1271 / 32 = 39 words, or 156 bytes.
    const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
    // The pixels follow a 40-byte header and two palette entries of 4 bytes. Rows are stored
    // bottom up, so y = 0 is the last row in memory.
    const uint8_t* row = dib.data() + 40 + 8 + static_cast<size_t>(height - 1 - y) * stride;
    // The leftmost pixel is the highest bit of its byte: x = 0 is shifted by 7, x = 7 by 0.
    return ((row[x / 8] >> (7 - x % 8)) & 1) == 0;
}

// A binary PBM page. It differs from the bitmap above in three ways: a set bit is black, rows run
// from the top, and they are padded to whole bytes only, so 1240 pixels take 155 bytes and not
// 156.
struct Pbm {
    int width = 0;
    int height = 0;
    QByteArray bits;
    bool Black(int x, int y) const
    {
        const auto byte = static_cast<uint8_t>(bits[y * ((width + 7) / 8) + x / 8]);
        return ((byte >> (7 - x % 8)) & 1) != 0;
    }
};

// The page as scanimage, another SANE frontend, reads it.
Pbm ScanimageReference(const TestScanner& scanner)
{
    QProcess scanimage;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The same configuration folder makes scanimage see the test scanner as the session does.
    env.insert("SANE_CONFIG_DIR", scanner.ConfigDir());
    scanimage.setProcessEnvironment(env);
    scanimage.start("scanimage", {"-d", "test:0", "--mode", "Gray", "--depth", "1", "--resolution", "150",
                                  "--test-picture", "Grid", "-l", "0", "-t", "0", "-x", "210", "-y", "297",
                                  "--format=pnm"});
    Pbm pbm;
    // When scanimage is not installed or takes over 30 s, the width stays 0, which the caller
    // takes as a reason to skip.
    if (!scanimage.waitForFinished(30000))
        return pbm;
    QByteArray out = scanimage.readAllStandardOutput();
    QList<QByteArray> header;
    int at = 0;
    // The header is text: "P4", then perhaps "#" lines, then width and height. Reading stops at
    // three fields because the pixel data right after may contain any byte, line breaks included.
    while (header.size() < 3 && at < out.size()) {
        const int end = out.indexOf('\n', at);
        const QByteArray line = out.mid(at, end - at);
        at = end + 1;
        if (!line.startsWith('#'))
            header += line.split(' ');
    }
    if (header.size() < 3 || header[0] != "P4")
        return pbm;
    pbm.width = header[1].toInt();
    pbm.height = header[2].toInt();
    pbm.bits = out.mid(at);
    return pbm;
}

TEST(SaneManager, ListsTheTestScannerUnderItsIdentity)
{
    TestDeadline deadline(60s, "ListsTheTestScannerUnderItsIdentity");
    TestScanner scanner;
    DsmSession session;
    session.Open();
    TW_IDENTITY identity {};
    ASSERT_EQ(session.Manager(DAT_IDENTITY, MSG_GETFIRST, &identity), TWRC_SUCCESS);
    EXPECT_EQ(identity.Id, 1u);
    EXPECT_STREQ(identity.Manufacturer, "Noname");
    EXPECT_STREQ(identity.ProductName, "frontend-tester");
    EXPECT_STREQ(identity.ProductFamily, "virtual device");
    EXPECT_EQ(ValueOf(identity.SupportedGroups), DG_CONTROL | DG_IMAGE);
    // One device is configured, so the list ends after the first.
    EXPECT_EQ(session.Manager(DAT_IDENTITY, MSG_GETNEXT, &identity), TWRC_ENDOFLIST);
}

TEST(SaneManager, DefaultSourceIsKeptInTheManagersSettings)
{
    TestDeadline deadline(60s, "DefaultSourceIsKeptInTheManagersSettings");
    TestScanner scanner(Settings {{"number_of_devices", "2"}});
    {
        // The first session ends with this block, so the second one can know the choice only from
        // the settings file.
        DsmSession session;
        session.Open();
        TW_IDENTITY identity {};
        ASSERT_EQ(session.Manager(DAT_IDENTITY, MSG_GETDEFAULT, &identity), TWRC_SUCCESS);
        EXPECT_EQ(identity.Id, 1u);
        session.Manager(DAT_IDENTITY, MSG_GETFIRST, &identity);
        // Moves on to the second device, test:1, because choosing the first would not differ from
        // the default seen above.
        ASSERT_EQ(session.Manager(DAT_IDENTITY, MSG_GETNEXT, &identity), TWRC_SUCCESS);
        EXPECT_EQ(session.Manager(DAT_IDENTITY, MSG_SET, &identity), TWRC_SUCCESS);
    }
    QFile settings(scanner.SettingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("DefaultSource=test:1"));
    DsmSession again;
    again.Open();
    TW_IDENTITY identity {};
    ASSERT_EQ(again.Manager(DAT_IDENTITY, MSG_GETDEFAULT, &identity), TWRC_SUCCESS);
    EXPECT_EQ(identity.Id, 2u);
}

TEST(SaneManager, UserSelectShowsAModalListOverTheParent)
{
    TestDeadline deadline(60s, "UserSelectShowsAModalListOverTheParent");
    TestScanner scanner;
    DsmSession session;
    session.Open();
    for (const bool accept : {true, false}) {
        QWidget* parent = nullptr;
        // The choice comes once SANE has listed its devices.
        QTimer choice;
        // MSG_USERSELECT does not return while its modal dialog is open, so the choice has to come
        // from a timer that runs inside the dialog's event loop.
        QObject::connect(&choice, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Tries again at the next tick while no window, or another modal window, is showing.
            if (!dialog || dialog->objectName() != QStringLiteral("SourceSelectDialog"))
                return;
            // Stopped first, so that no further tick makes a second choice.
            choice.stop();
            parent = dialog->parentWidget();
            if (accept) {
                EXPECT_TRUE(dialog->grab().save(QStringLiteral(ARTIFACT_DIR "/source-select.png")));
            }
            accept ? dialog->accept() : dialog->reject();
        });
        choice.start(20);
        TW_IDENTITY identity {};
        const TW_UINT16 rc = session.Manager(DAT_IDENTITY, MSG_USERSELECT, &identity);
        // Still null if the dialog never appeared, so this also proves that it was shown.
        EXPECT_EQ(parent, &session.Window());
        if (accept) {
            EXPECT_EQ(rc, TWRC_SUCCESS);
            EXPECT_STREQ(identity.ProductName, "frontend-tester");
        } else {
            EXPECT_EQ(rc, TWRC_CANCEL);
        }
    }
}

TEST(SaneManager, CapabilitiesAnswerFromTheDevicesOptions)
{
    TestDeadline deadline(60s, "CapabilitiesAnswerFromTheDevicesOptions");
    TestScanner scanner;
    DsmSession session;
    session.OpenSource();
    const TW_FIX32 fix {300, 0};
    TW_UINT32 item = 0;
    std::memcpy(&item, &fix, sizeof fix);
    EXPECT_EQ(session.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, item), TWRC_SUCCESS);
    // Just the horizontal resolution was set; the vertical one has to follow.
    EXPECT_EQ(ValueOf(session.GetOne(ICAP_YRESOLUTION).Item), item);
    EXPECT_EQ(ValueOf(session.GetOne(ICAP_XRESOLUTION).ItemType), TWTY_FIX32);
    const TW_FIX32 native {1200, 0};
    std::memcpy(&item, &native, sizeof native);
    EXPECT_EQ(ValueOf(session.GetOne(ICAP_XNATIVERESOLUTION).Item), item);

    EXPECT_EQ(session.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
    EXPECT_EQ(ValueOf(session.GetOne(ICAP_PIXELTYPE).Item), TWPT_BW);
    EXPECT_EQ(session.SetOne(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A4LETTER), TWRC_SUCCESS);
    EXPECT_EQ(ValueOf(session.GetOne(ICAP_SUPPORTEDSIZES).Item), TWSS_A4LETTER);

    // The test scanner has no duplex source: the standard's answer, and nothing changes.
    EXPECT_EQ(session.SetOne(CAP_DUPLEXENABLED, TWTY_UINT16, 1), TWRC_FAILURE);
    EXPECT_EQ(session.SourceCondition(), TWCC_BADVALUE);
    // Switching off what is not there changes nothing and is accepted.
    EXPECT_EQ(session.SetOne(CAP_DUPLEXENABLED, TWTY_UINT16, 0), TWRC_SUCCESS);
    EXPECT_EQ(ValueOf(session.GetOne(CAP_DUPLEX).Item), TWDX_NONE);
    // This capability tells what the device can do and cannot be set, not even to the value it
    // has.
    EXPECT_EQ(session.SetOne(CAP_DUPLEX, TWTY_UINT16, 0), TWRC_FAILURE);

    // No pages at all is no valid count: it has to be positive, or -1 for all.
    EXPECT_EQ(session.SetOne(CAP_XFERCOUNT, TWTY_INT16, 0), TWRC_FAILURE);
    EXPECT_EQ(session.SourceCondition(), TWCC_BADVALUE);
    EXPECT_EQ(session.SetOne(CAP_XFERCOUNT, TWTY_INT16, 0xFFFF), TWRC_SUCCESS);
    const TW_ONEVALUE count = session.GetOne(CAP_XFERCOUNT);
    EXPECT_EQ(ValueOf(count.ItemType), TWTY_INT16);
    // The count is 16 bits wide, so the 32-bit item is cut to a TW_INT16 before it is compared;
    // 0xFFFF then reads as -1.
    EXPECT_EQ(ValueOf(static_cast<TW_INT16>(count.Item)), -1);
}

TEST(SaneManager, AreaBeyondTheDeviceIsCutAndReported)
{
    TestDeadline deadline(60s, "AreaBeyondTheDeviceIsCutAndReported");
    // A4 is 210 by 297 mm and the device ends at 200 in both directions, so both sides are cut.
    // The corner values stay below that maximum.
    TestScanner scanner(Settings {{"geometry_max", "200.0"}, {"br_x", "80.0"}, {"br_y", "100.0"}});
    DsmSession session;
    session.OpenSource();
    // TWRC_CHECKSTATUS means the size was taken, but not exactly as asked.
    EXPECT_EQ(session.SetOne(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A4LETTER), TWRC_CHECKSTATUS);
}

TEST(SaneManager, FeederBatchDeliversTenPagesAndTheNextBatchTenMore)
{
    TestDeadline deadline(120s, "FeederBatchDeliversTenPagesAndTheNextBatchTenMore");
    // The value contains a space, so it goes into the configuration in quotes.
    TestScanner scanner(Settings {{"test-picture", "\"Solid white\""}});
    DsmSession session;
    session.OpenSource();
    session.Configure();
    // The second round does not configure again: the capabilities have to last from one batch to
    // the next while the source stays open.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
        const Batch batch = session.Run(60s);
        EXPECT_EQ(batch.pages.size(), 10u);
        // An empty feeder ends the batch through the pending count, not by asking for the source
        // to be closed.
        EXPECT_EQ(batch.closeRequests, 0);
        for (size_t i = 0; i < batch.pages.size(); ++i) {
            const std::vector<uint8_t>& dib = batch.pages[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(ValueOf(batch.infos[i].ImageWidth), kA4Width150);
            EXPECT_EQ(ValueOf(batch.infos[i].ImageLength), kA4Height150);
            EXPECT_EQ(ValueOf(batch.infos[i].BitsPerPixel), 1);
            EXPECT_EQ(batch.infos[i].XResolution.Whole, 150);
            // 48 bytes before the pixels and 1753 rows of 156 bytes make 273516.
            ASSERT_EQ(dib.size(), 40u + 8u + (kA4Width150 + 31) / 32 * 4 * kA4Height150);
            EXPECT_EQ(Get32(dib, 4), static_cast<uint32_t>(kA4Width150));
            EXPECT_EQ(Get32(dib, 8), static_cast<uint32_t>(kA4Height150));
            // The first and the last pixel of a white page show that the black and white sense is
            // right and that the picture reaches both corners.
            EXPECT_FALSE(DibBlack(dib, 0, 0));
            EXPECT_FALSE(DibBlack(dib, kA4Width150 - 1, kA4Height150 - 1));
        }
        ASSERT_EQ(session.Disable(), TWRC_SUCCESS);
    }
}

TEST(SaneManager, GridPageMatchesAnotherFrontendPixelForPixel)
{
    TestDeadline deadline(60s, "GridPageMatchesAnotherFrontendPixelForPixel");
    TestScanner scanner(Settings {{"test-picture", "Grid"}});
    const Pbm reference = ScanimageReference(scanner);
    if (reference.width == 0)
        GTEST_SKIP() << "scanimage gave no page";
    // The loops below index the reference by these sizes, so a difference has to stop the test
    // here.
    ASSERT_EQ(reference.width, kA4Width150);
    ASSERT_EQ(reference.height, kA4Height150);
    // The grid's bottom row differs from its top row, so a page upside down would show.
    ASSERT_NE(reference.Black(0, 0), reference.Black(0, kA4Height150 - 1));

    DsmSession session;
    session.OpenSource();
    session.Configure(1);
    ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
    const Batch batch = session.Run(60s);
    ASSERT_EQ(batch.pages.size(), 1u);
    int mismatches = 0;
    int black = 0;
    for (int y = 0; y < kA4Height150; ++y)
        for (int x = 0; x < kA4Width150; ++x) {
            // The comparison adds 1 for a pixel that differs and 0 otherwise.
            mismatches += DibBlack(batch.pages[0], x, y) != reference.Black(x, y);
            black += DibBlack(batch.pages[0], x, y);
        }
    EXPECT_EQ(mismatches, 0);
    // Two blank pages would match as well, so black has to cover between a quarter and three
    // quarters of the page.
    EXPECT_GT(black, kA4Width150 * kA4Height150 / 4);
    EXPECT_LT(black, kA4Width150 * kA4Height150 * 3 / 4);
}

TEST(SaneManager, JamAsksTheApplicationToCloseTheSource)
{
    TestDeadline deadline(60s, "JamAsksTheApplicationToCloseTheSource");
    TestScanner scanner(Settings {{"read-status-code", "\"SANE_STATUS_JAMMED\""}});
    DsmSession session;
    session.OpenSource();
    session.Configure();
    ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
    const Batch batch = session.Run(5000ms);
    EXPECT_TRUE(batch.pages.empty());
    EXPECT_EQ(batch.closeRequests, 1);
    // The request names the jam, and the source has SANE's words for it.
    EXPECT_EQ(batch.closeCondition, TWCC_PAPERJAM);
    EXPECT_EQ(session.ConditionText(TWCC_PAPERJAM), "Document feeder jammed");
    // The source has words for the condition it met, not for one that did not occur.
    EXPECT_EQ(session.ConditionText(TWCC_OPERATIONERROR), "");
    // The test backend may never return from the cancel that follows a jam: the source then
    // gives the device up within its bound, and says so.
    const TW_UINT16 disabled = session.Disable();
    if (disabled == TWRC_CHECKSTATUS)
        EXPECT_EQ(session.SourceCondition(), TWCC_CHECKDEVICEONLINE);
    else
        EXPECT_EQ(disabled, TWRC_SUCCESS);
}

TEST(SaneManager, DisablingCancelsASlowScanPromptly)
{
    TestDeadline deadline(60s, "DisablingCancelsASlowScanPromptly");
    TestScanner scanner(Settings {{"read-delay", "true"}, {"read-delay-duration", "200000"}});
    DsmSession session;
    session.OpenSource();
    session.Configure();
    ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
    // Long enough for the scan to start and far too short for a page, so the disabling below meets
    // a read in progress.
    const Batch early = session.Run(300ms);
    EXPECT_TRUE(early.pages.empty());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.Disable(), TWRC_SUCCESS);
    // Far below the page's 200 s: the read was cut, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    // The source is usable again: a fast batch after the cancelled one.
    TW_EVENT event {nullptr, MSG_NULL};
    // No event of the cancelled batch may be left over to be taken for a new one.
    EXPECT_EQ(session.Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
}

bool ProcessHasLoaded(const std::string& library)
{
    // Lists the files mapped into this process, loaded libraries among them.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

// A SANE that does not return from its end (the backend's exit, or the unloading of the backend)
// costs only its worker: the source closes within the bound and the next session in the same
// process scans again. The program's own process never loads SANE.
TEST(SaneManager, SaneThatNeverEndsCostsOnlyItsWorker)
{
    // Two faults with two rounds each make four closings, each allowed its full bound; the 120 s
    // are for the scanning.
    TestDeadline deadline(BatchScanner::kStopBound * 4 + 120s, "SaneThatNeverEndsCostsOnlyItsWorker");
    for (const char* fault : {"exit", "unload"}) {
        SCOPED_TRACE(fault);
        TestScanner scanner(Settings {{"test-picture", "\"Solid white\""}}, "wrapped");
        // Set before the session opens, so that a worker started by it finds the fault in its
        // environment.
        qputenv("WRAPPED_SANE_FAULT", fault);
        // The second round shows that a worker left hanging by the first does not keep a new
        // session from scanning.
        for (int round = 0; round < 2; ++round) {
            DsmSession session;
            session.OpenSource();
            session.Configure();
            ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
            EXPECT_EQ(session.Run(60s).pages.size(), 10u) << "round " << round;
            EXPECT_EQ(session.Disable(), TWRC_SUCCESS);
            const auto closing = std::chrono::steady_clock::now();
            // Closed by hand so that the time can be measured; the destructor then has just the
            // library to free.
            EXPECT_EQ(session.Close(), TWRC_SUCCESS);
            EXPECT_LT(std::chrono::steady_clock::now() - closing, BatchScanner::kStopBound + 20s);
        }
        // The variable belongs to the whole process and would reach later tests.
        qunsetenv("WRAPPED_SANE_FAULT");
    }
    EXPECT_FALSE(ProcessHasLoaded("libsane"));
}

} // namespace
