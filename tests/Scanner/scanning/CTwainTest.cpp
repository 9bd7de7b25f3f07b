/*
 * Runs CTwain against a scripted TWAIN manager library that is copied into a temporary program
 * folder and steered through a control object. A test puts rules, events and transfers into that
 * control, takes a CTwain subclass through init, open, enable and message handling, and compares
 * the recorded calls with the expected order. The control's state does not belong to any one
 * CTwain, so it is reset before each fixture test, and again in loops that run several cases. The
 * helpers clear the call list after set-up, which leaves only the calls of the step under test.
 */
#include "scanning/CTwain.h"
#include "ScriptedDsm.h"
#include "TempProgramFolder.h"

#include <QWidget>

#include "PackedField.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <tuple>

namespace {

// Records what CTwain hands to its derived class.
class RecordingTwain : public CTwain {
public:
    // Keeps the first byte of the bitmap as the page's mark, enough to tell pages and their order
    // apart: two finished transfers show up as 1 and 2. A lock that gives null is recorded as 0,
    // so it fails the comparison instead of crashing. The handle is only unlocked here; freeing it
    // is left to CTwain, which the tests check through liveHandles.
    void CopyImage(TW_HANDLE hBitmap, const TW_IMAGEINFO& info) override
    {
        const auto* bytes = static_cast<const uint8_t*>(DsmGlobalLock(m_hTwainDll, hBitmap));
        pages.push_back(bytes ? bytes[0] : 0);
        widths.push_back(info.ImageWidth);
        DsmGlobalUnlock(m_hTwainDll, hBitmap);
    }
    void OnSourceClosed() override { ++sourceClosed; }
    void OnTransferCancelled() override { ++cancelled; }

    // These accessors open the base class's state to the tests, so a flag can be checked apart
    // from the return value of the call that set it.
    const TW_IDENTITY& AppId() const { return m_AppId; }
    const TW_STATUS& Status() const { return m_Status; }
    TW_UINT16 LastRC() const { return m_nLastRC; }
    bool DsmOpen() const { return m_bDSMOpen; }
    bool SourceOpen() const { return m_bSourceOpen; }
    TW_UINT16 DeviceCondition() const { return m_nDeviceCondition; }
    const std::string& DeviceError() const { return m_strDeviceError; }
    // Stands in for a choice by the user. Without it OpenSource first asks the manager for the
    // default source.
    void ChooseSource() { m_bSourceSelected = true; }

    std::vector<int> pages;
    std::vector<int> widths;
    int sourceClosed = 0;
    int cancelled = 0;
};

// Gives each test a working manager library in its own folder and the control object of that same
// loaded library.
class CTwainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library has to be in the folder before a test calls InitTwain, which fails when
        // there is none.
        std::filesystem::copy_file(SCRIPTED_DSM, m_folder.PathOf("libtwaindsm.so"));
        // The same path loads the same library, so this handle reaches the one CTwain uses.
        m_module = dlopen(m_folder.PathOf("libtwaindsm.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(m_module, nullptr) << dlerror();
        auto control = reinterpret_cast<ScriptedDsmControl* (*)()>(dlsym(m_module, "ScriptedDsm_Control"));
        ASSERT_NE(control, nullptr);
        m_dsm = control();
        m_dsm->Reset();
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed assertion, and then the handle may
        // still be null.
        if (m_module)
            dlclose(m_module);
    }

    // A twain object with the manager and a source open, and the calls so far forgotten.
    void OpenSource(RecordingTwain& twain)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on and reports further failures.
        ASSERT_TRUE(twain.InitTwain(&m_window));
        twain.ChooseSource();
        ASSERT_TRUE(twain.OpenSource());
        m_dsm->calls.clear();
    }

    // Leaves the source enabled and the call list empty, the state in which ProcessMessage passes
    // messages on to the source.
    void Enable(RecordingTwain& twain)
    {
        OpenSource(twain);
        ASSERT_TRUE(twain.EnableSource());
        m_dsm->calls.clear();
    }

    // Makes the library answer a matching call with rc. Tests pass 0xFFFF as cap for calls that
    // carry no capability. A times of 1 lets successive calls get different answers: the first
    // CAP_XFERCOUNT set can get TWRC_CHECKSTATUS and the second one something else.
    void AddRule(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 cap, TW_UINT16 rc, int times = -1)
    {
        m_dsm->rules.push_back({dg, dat, msg, cap, rc, times});
    }

    // Reduces the recorded calls to data type and message. The data group, the capability and the
    // item are dropped, so a test that cares about those must look at the calls themselves.
    std::vector<std::tuple<TW_UINT16, TW_UINT16>> Triplets() const
    {
        std::vector<std::tuple<TW_UINT16, TW_UINT16>> triplets;
        for (const ScriptedCall& call : m_dsm->calls)
            triplets.emplace_back(call.dat, call.msg);
        return triplets;
    }

    TempProgramFolder m_folder;
    QWidget m_window;
    // Held for the whole test, which keeps the library and its control object in memory. The calls
    // can therefore still be read after a CTwain has been destroyed, as DestructorReleasesManager
    // does.
    void* m_module = nullptr;
    ScriptedDsmControl* m_dsm = nullptr;
};

using Triplet = std::tuple<TW_UINT16, TW_UINT16>;

// The two loading tests do without the fixture, because its SetUp would put a working manager
// library into the folder.
TEST(CTwainLoading, WithoutManagerLibraryInitFailsAndNothingIsLoaded)
{
    TempProgramFolder folder;
    QWidget window;
    RecordingTwain twain;
    EXPECT_FALSE(twain.InitTwain(&window));
    EXPECT_FALSE(twain.IsLoaded());
}

// The file can be found and loaded here, but the lookup of its entry point fails. IsLoaded must
// then be false, so a half-finished load may not leave its handle behind.
TEST(CTwainLoading, LibraryWithoutEntryPointIsUnloaded)
{
    TempProgramFolder folder;
    std::filesystem::copy_file(NO_ENTRY_DSM, folder.PathOf("libtwaindsm.so"));
    QWidget window;
    RecordingTwain twain;
    EXPECT_FALSE(twain.InitTwain(&window));
    EXPECT_FALSE(twain.IsLoaded());
}

// A null window is turned down before the manager is called at all, hence the empty call list.
TEST_F(CTwainTest, InitWithoutWindowFails)
{
    RecordingTwain twain;
    EXPECT_FALSE(twain.InitTwain(nullptr));
    EXPECT_TRUE(m_dsm->calls.empty());
}

TEST_F(CTwainTest, InitOpensManagerWithApplicationIdentity)
{
    RecordingTwain twain;
    ASSERT_TRUE(twain.InitTwain(&m_window));
    EXPECT_TRUE(twain.DsmOpen());
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_PARENT, MSG_OPENDSM}}));
    const TW_IDENTITY& id = twain.AppId();
    EXPECT_EQ(id.Id, 7u);
    EXPECT_EQ(id.Version.MajorNum, 3);
    EXPECT_EQ(id.Version.MinorNum, 5);
    EXPECT_EQ(id.Version.Language, 13);
    EXPECT_EQ(id.Version.Country, 1);
    EXPECT_STREQ(id.Version.Info, "3.5");
    EXPECT_EQ(id.ProtocolMajor, 1);
    EXPECT_EQ(id.ProtocolMinor, 8);
    // 3 is DG_CONTROL (1) together with DG_IMAGE (2).
    EXPECT_EQ(ValueOf(id.SupportedGroups), 3u);
    EXPECT_STREQ(id.Manufacturer, "Ornel");
    EXPECT_STREQ(id.ProductFamily, "Generic");
    EXPECT_STREQ(id.ProductName, "Twain Test");
}

// InitTwain reports that the library is loaded, not that the manager is open: it returns true
// although MSG_OPENDSM was refused. The second call returns true as well and sends nothing, so the
// count stays at 1 and the open is not tried again. Acquire is where a caller meets the failure.
TEST_F(CTwainTest, SecondInitChangesNothingEvenAfterManagerRefusedToOpen)
{
    AddRule(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, 0xFFFF, TWRC_FAILURE);
    RecordingTwain twain;
    ASSERT_TRUE(twain.InitTwain(&m_window));
    EXPECT_FALSE(twain.DsmOpen());
    EXPECT_TRUE(twain.InitTwain(&m_window));
    EXPECT_EQ(m_dsm->calls.size(), 1u);
    EXPECT_FALSE(twain.Acquire(true, 300));
}

// Any answer meant as "no more entries" is also a false result of CallDSM. Fetching the condition
// code takes a further call to the manager, and that call's own result must not replace
// TWRC_ENDOFLIST in LastRC.
TEST_F(CTwainTest, FailedCallFetchesConditionCodeAndKeepsReturnCode)
{
    RecordingTwain twain;
    ASSERT_TRUE(twain.InitTwain(&m_window));
    // Added after InitTwain, so the manager opens normally and only the call below is refused.
    AddRule(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, 0xFFFF, TWRC_ENDOFLIST);
    m_dsm->conditionCode = TWCC_NODS;
    TW_IDENTITY any {};
    EXPECT_FALSE(twain.CallDSM(&any, MSG_GETFIRST, nullptr, nullptr, DG_CONTROL, DAT_IDENTITY));
    EXPECT_EQ(twain.LastRC(), TWRC_ENDOFLIST);
    EXPECT_EQ(ValueOf(twain.Status().ConditionCode), TWCC_NODS);
}

// InitTwain is left out on purpose. LastRC has to read TWRC_FAILURE even though no manager was
// there to return a code.
TEST_F(CTwainTest, CallWhenNotLoadedFails)
{
    RecordingTwain twain;
    TW_IDENTITY any {};
    EXPECT_FALSE(twain.CallDSM(&any, MSG_GETFIRST, nullptr, nullptr, DG_CONTROL, DAT_IDENTITY));
    EXPECT_EQ(twain.LastRC(), TWRC_FAILURE);
}

TEST_F(CTwainTest, SelectSourceAsksDefaultThenUser)
{
    RecordingTwain twain;
    ASSERT_TRUE(twain.InitTwain(&m_window));
    // Drops the MSG_OPENDSM that InitTwain sent, so the list below holds only the selection.
    m_dsm->calls.clear();
    EXPECT_TRUE(twain.SelectSource());
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_IDENTITY, MSG_GETDEFAULT}, {DAT_IDENTITY, MSG_USERSELECT}}));
}

// ChooseSource is not called, so OpenSource has to fetch the default itself before MSG_OPENDS. The
// source counts as ready afterwards, just as a chosen one does.
TEST_F(CTwainTest, OpenSourceTakesDefaultWhenNoneChosen)
{
    RecordingTwain twain;
    ASSERT_TRUE(twain.InitTwain(&m_window));
    m_dsm->calls.clear();
    EXPECT_TRUE(twain.OpenSource());
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_IDENTITY, MSG_GETDEFAULT}, {DAT_IDENTITY, MSG_OPENDS}}));
    EXPECT_TRUE(twain.IsReady());
}

// Frac counts in steps of 1/65536. For 150.5 the whole part is 150 and 0.5 * 65536 = 32768, which
// is 0x8000; for 0.25 the fraction is 16384, which is 0x4000.
TEST(ToFix32, RoundsToNearestSixtyFifthThousandth)
{
    const struct {
        double value;
        TW_INT16 whole;
        TW_UINT16 frac;
    } cases[] = {{300.0, 300, 0}, {150.0, 150, 0}, {150.5, 150, 0x8000}, {0.25, 0, 0x4000}, {72.0, 72, 0}};
    for (const auto& c : cases) {
        const TW_FIX32 fix = ToFix32(c.value);
        EXPECT_EQ(fix.Whole, c.whole) << c.value;
        EXPECT_EQ(fix.Frac, c.frac) << c.value;
    }
}

// The two arguments of Acquire with the values it must send for them. The scanning number is not
// the resolution itself: 0 and 300 lead to 150 dots per inch, 1 and 301 to 300. The duplex value
// is the opposite of oneSided, 0 for one side and 1 for both.
struct AcquireCase {
    bool oneSided;
    int scanning;
    TW_UINT16 duplex;
    TW_INT16 dotsPerInch;
};

class CTwainAcquireTest : public CTwainTest, public ::testing::WithParamInterface<AcquireCase> {};

// Pins the whole conversation of Acquire, call by call. A capability added to, removed from or
// moved within Acquire needs the same change in the table below.
TEST_P(CTwainAcquireTest, SendsCapabilitiesInOrderThenEnablesWithoutUserInterface)
{
    const AcquireCase& c = GetParam();
    RecordingTwain twain;
    OpenSource(twain);
    ASSERT_TRUE(twain.Acquire(c.oneSided, c.scanning));
    TW_FIX32 fix {c.dotsPerInch, 0};
    TW_UINT32 resolution = 0;
    // The capability item is a plain 32-bit field, so the fixed-point value is compared as its raw
    // bytes. With 150 and no fraction on a little-endian machine, Whole fills the low half and the
    // item reads 150.
    std::memcpy(&resolution, &fix, sizeof fix);
    struct Expected {
        TW_UINT16 dat;
        TW_UINT16 msg;
        TW_UINT16 cap;
        TW_UINT16 itemType;
        TW_UINT32 item;
    };
    // Duplex is first switched off and read back, then set to the wanted value and read back
    // again. The 0xFFFF for CAP_XFERCOUNT is -1 as a TW_INT16, TWAIN's way of asking for all pages
    // without a limit. Enabling comes last, since TWAIN settles capabilities while the source is
    // open but not yet enabled.
    const Expected expected[] = {
        {DAT_CAPABILITY, MSG_SET, CAP_DUPLEXENABLED, TWTY_UINT16, 0},
        {DAT_CAPABILITY, MSG_SET, CAP_DUPLEX, TWTY_UINT16, 0},
        {DAT_CAPABILITY, MSG_GET, CAP_DUPLEXENABLED, 0, 0},
        {DAT_CAPABILITY, MSG_GET, CAP_DUPLEX, 0, 0},
        {DAT_CAPABILITY, MSG_SET, CAP_DUPLEXENABLED, TWTY_UINT16, c.duplex},
        {DAT_CAPABILITY, MSG_SET, CAP_DUPLEX, TWTY_UINT16, c.duplex},
        {DAT_CAPABILITY, MSG_GET, CAP_DUPLEXENABLED, 0, 0},
        {DAT_CAPABILITY, MSG_GET, CAP_DUPLEX, 0, 0},
        {DAT_CAPABILITY, MSG_GET, ICAP_XRESOLUTION, 0, 0},
        {DAT_CAPABILITY, MSG_GET, ICAP_YRESOLUTION, 0, 0},
        {DAT_CAPABILITY, MSG_GET, ICAP_XNATIVERESOLUTION, 0, 0},
        {DAT_CAPABILITY, MSG_SET, ICAP_XRESOLUTION, TWTY_FIX32, resolution},
        {DAT_CAPABILITY, MSG_SET, ICAP_YRESOLUTION, TWTY_FIX32, resolution},
        {DAT_CAPABILITY, MSG_GET, ICAP_SUPPORTEDSIZES, 0, 0},
        {DAT_CAPABILITY, MSG_SET, ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A4LETTER},
        {DAT_CAPABILITY, MSG_GET, ICAP_SUPPORTEDSIZES, 0, 0},
        {DAT_CAPABILITY, MSG_GET, ICAP_PIXELTYPE, 0, 0},
        {DAT_CAPABILITY, MSG_SET, ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW},
        {DAT_CAPABILITY, MSG_GET, ICAP_PIXELTYPE, 0, 0},
        {DAT_CAPABILITY, MSG_SET, CAP_XFERCOUNT, TWTY_INT16, 0xFFFF},
        {DAT_USERINTERFACE, MSG_ENABLEDS, 0, 0, 0},
    };
    // Has to be fatal: the loop indexes the calls by the length of the table and would read past
    // their end if fewer had been made.
    ASSERT_EQ(m_dsm->calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ScriptedCall& call = m_dsm->calls[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(call.toSource);
        EXPECT_EQ(call.dg, DG_CONTROL);
        EXPECT_EQ(call.dat, expected[i].dat);
        EXPECT_EQ(call.msg, expected[i].msg);
        // The enable call carries no capability, so its cap and item fields are not compared. Its
        // own argument is checked after the loop.
        if (call.dat != DAT_CAPABILITY)
            continue;
        EXPECT_EQ(call.cap, expected[i].cap);
        EXPECT_EQ(call.itemType, expected[i].itemType);
        EXPECT_EQ(call.item, expected[i].item);
    }
    // Acquire must ask for scanning without the source's own dialog.
    EXPECT_EQ(m_dsm->calls.back().showUI, TW_FALSE);
    EXPECT_TRUE(twain.IsSourceEnabled());
    // Every container went back to the manager.
    EXPECT_TRUE(m_dsm->liveHandles.empty());
}

// Pairs each side setting with both resolutions, and reaches each resolution through two different
// scanning numbers.
INSTANTIATE_TEST_SUITE_P(SidesAndResolution, CTwainAcquireTest,
                         ::testing::Values(AcquireCase {true, 300, 0, 150}, AcquireCase {false, 301, 1, 300},
                                           AcquireCase {true, 1, 0, 300}, AcquireCase {false, 0, 1, 150}));

// Unlike the transfer count, a refused duplex, resolution or pixel type is passed over, whether
// the refusal is a failure or TWRC_CHECKSTATUS and whether it meets a set or a get.
TEST_F(CTwainTest, RejectedCapabilitiesDoNotStopAcquisition)
{
    RecordingTwain twain;
    OpenSource(twain);
    AddRule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, CAP_DUPLEXENABLED, TWRC_FAILURE);
    AddRule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_XRESOLUTION, TWRC_CHECKSTATUS);
    AddRule(DG_CONTROL, DAT_CAPABILITY, MSG_GET, ICAP_PIXELTYPE, TWRC_FAILURE);
    EXPECT_TRUE(twain.Acquire(true, 300));
}

// With TWRC_CHECKSTATUS the source says it did not take the requested count as it was. CTwain then
// reads the source's current count, 5 here, and sets exactly that, this time as TWTY_UINT16
// instead of the TWTY_INT16 of the first try.
TEST_F(CTwainTest, TransferCountCheckStatusWritesBackSourcesOwnCount)
{
    RecordingTwain twain;
    OpenSource(twain);
    // Limited to one use, so the second set is accepted.
    AddRule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, CAP_XFERCOUNT, TWRC_CHECKSTATUS, 1);
    m_dsm->currentXferCount = 5;
    ASSERT_TRUE(twain.Acquire(true, 300));
    std::vector<ScriptedCall> counts;
    for (const ScriptedCall& call : m_dsm->calls)
        if (call.cap == CAP_XFERCOUNT)
            counts.push_back(call);
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].msg, MSG_SET);
    EXPECT_EQ(counts[1].msg, MSG_GET);
    EXPECT_EQ(counts[2].msg, MSG_SET);
    EXPECT_EQ(counts[2].itemType, TWTY_UINT16);
    EXPECT_EQ(counts[2].item, 5u);
    EXPECT_TRUE(twain.IsSourceEnabled());
    // The container that came back from the query has to be freed too, not only those built for
    // the sets.
    EXPECT_TRUE(m_dsm->liveHandles.empty());
}

// The cases fail one step later each time: the first set, the query after TWRC_CHECKSTATUS, then
// the second set. Any of them must end Acquire before MSG_ENABLEDS.
TEST_F(CTwainTest, TransferCountFailuresStopAcquisitionBeforeEnabling)
{
    const struct {
        TW_UINT16 firstSet;
        TW_UINT16 query;
        TW_UINT16 secondSet;
    } cases[] = {
        {TWRC_FAILURE, TWRC_SUCCESS, TWRC_SUCCESS},
        {TWRC_CHECKSTATUS, TWRC_FAILURE, TWRC_SUCCESS},
        {TWRC_CHECKSTATUS, TWRC_SUCCESS, TWRC_FAILURE},
    };
    for (const auto& c : cases) {
        // One-time rules that were not reached would spill into the next case. The first case
        // stops at its first set and leaves the query rule and the second set rule unused.
        m_dsm->Reset();
        RecordingTwain twain;
        OpenSource(twain);
        AddRule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, CAP_XFERCOUNT, c.firstSet, 1);
        AddRule(DG_CONTROL, DAT_CAPABILITY, MSG_GET, CAP_XFERCOUNT, c.query, 1);
        AddRule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, CAP_XFERCOUNT, c.secondSet, 1);
        EXPECT_FALSE(twain.Acquire(true, 300));
        EXPECT_FALSE(twain.IsSourceEnabled());
        EXPECT_NE(Triplets().back(), Triplet(DAT_USERINTERFACE, MSG_ENABLEDS));
    }
}

// For the transfer count TWRC_CHECKSTATUS leads to a second try, but as the answer to enabling it
// is a failure and the enabled flag stays off.
TEST_F(CTwainTest, EnableAnsweredWithCheckStatusFailsAcquisition)
{
    RecordingTwain twain;
    OpenSource(twain);
    AddRule(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, 0xFFFF, TWRC_CHECKSTATUS);
    EXPECT_FALSE(twain.Acquire(true, 300));
    EXPECT_FALSE(twain.IsSourceEnabled());
}

// Goes through three states: with only the manager open the enable is refused, with an open source
// it succeeds, and once enabled it is refused again without a call to the source.
TEST_F(CTwainTest, EnableNeedsReadySourceAndIsSentOnce)
{
    RecordingTwain twain;
    ASSERT_TRUE(twain.InitTwain(&m_window));
    EXPECT_FALSE(twain.EnableSource());
    twain.ChooseSource();
    ASSERT_TRUE(twain.OpenSource());
    EXPECT_TRUE(twain.EnableSource());
    m_dsm->calls.clear();
    EXPECT_FALSE(twain.EnableSource());
    EXPECT_TRUE(m_dsm->calls.empty());
}

TEST_F(CTwainTest, MessagesAreIgnoredWhileNotEnabled)
{
    RecordingTwain twain;
    OpenSource(twain);
    // An event is waiting on purpose: the empty call list shows that the enabled check comes
    // before the source is asked about the message.
    m_dsm->events = {MSG_XFERREADY};
    EXPECT_FALSE(twain.ProcessMessage({}));
    EXPECT_TRUE(m_dsm->calls.empty());
}

// No event is scripted, so the source does not claim the message. One MSG_PROCESSEVENT is sent and
// nothing follows it.
TEST_F(CTwainTest, NotASourceEventEndsThere)
{
    RecordingTwain twain;
    Enable(twain);
    EXPECT_FALSE(twain.ProcessMessage({}));
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_EVENT, MSG_PROCESSEVENT}}));
}

// A single MSG_XFERREADY has to fetch both pages. Each page goes through image info, native
// transfer and MSG_ENDXFER, in that order, and the result of ProcessMessage is false even though
// the message led to transfers.
TEST_F(CTwainTest, TransferReadyDeliversEveryPendingPageAndFreesEachBitmap)
{
    RecordingTwain twain;
    Enable(twain);
    m_dsm->events = {MSG_XFERREADY};
    m_dsm->transfers = {TWRC_XFERDONE, TWRC_XFERDONE};
    EXPECT_FALSE(twain.ProcessMessage({}));
    EXPECT_EQ(twain.pages, (std::vector<int> {1, 2}));
    EXPECT_EQ(twain.widths, (std::vector<int> {8, 8}));
    EXPECT_TRUE(m_dsm->liveHandles.empty());
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_EVENT, MSG_PROCESSEVENT},
                                                 {DAT_IMAGEINFO, MSG_GET},
                                                 {DAT_IMAGENATIVEXFER, MSG_GET},
                                                 {DAT_PENDINGXFERS, MSG_ENDXFER},
                                                 {DAT_IMAGEINFO, MSG_GET},
                                                 {DAT_IMAGENATIVEXFER, MSG_GET},
                                                 {DAT_PENDINGXFERS, MSG_ENDXFER}}));
    // Back to enabled: the source waits for the next pages.
    EXPECT_TRUE(twain.IsSourceEnabled());
}

// Cancelling one page does not end the batch. The second transfer still arrives, and its mark is 1
// because the cancelled one handed over no bitmap.
TEST_F(CTwainTest, CancelledTransferNotifiesAndHandsOverNoBitmap)
{
    RecordingTwain twain;
    Enable(twain);
    m_dsm->events = {MSG_XFERREADY};
    m_dsm->transfers = {TWRC_CANCEL, TWRC_XFERDONE};
    twain.ProcessMessage({});
    EXPECT_EQ(twain.cancelled, 1);
    EXPECT_EQ(twain.pages, (std::vector<int> {1}));
    EXPECT_TRUE(m_dsm->liveHandles.empty());
}

// A failure, unlike a cancel, gives up the rest of the batch: the second scripted transfer would
// succeed but is not fetched, and MSG_RESET drops what is pending. The source stays enabled.
TEST_F(CTwainTest, FailedTransferResetsPendingAndKeepsSourceEnabled)
{
    RecordingTwain twain;
    Enable(twain);
    m_dsm->events = {MSG_XFERREADY};
    m_dsm->transfers = {TWRC_FAILURE, TWRC_XFERDONE};
    twain.ProcessMessage({});
    EXPECT_TRUE(twain.pages.empty());
    EXPECT_EQ(Triplets().back(), Triplet(DAT_PENDINGXFERS, MSG_RESET));
    EXPECT_TRUE(twain.IsSourceEnabled());
}

// Without image info the bitmap is not asked for, although the scripted transfer would have
// succeeded. The reset follows directly.
TEST_F(CTwainTest, FailedImageInfoResetsPendingAndEndsLoop)
{
    RecordingTwain twain;
    Enable(twain);
    m_dsm->events = {MSG_XFERREADY};
    m_dsm->transfers = {TWRC_XFERDONE};
    AddRule(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, 0xFFFF, TWRC_FAILURE);
    twain.ProcessMessage({});
    EXPECT_TRUE(twain.pages.empty());
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_EVENT, MSG_PROCESSEVENT},
                                                 {DAT_IMAGEINFO, MSG_GET},
                                                 {DAT_PENDINGXFERS, MSG_RESET}}));
}

// The source must be disabled before it is closed, and the derived class is told exactly once.
TEST_F(CTwainTest, CloseRequestClosesSourceAndNotifies)
{
    RecordingTwain twain;
    Enable(twain);
    m_dsm->events = {MSG_CLOSEDSREQ};
    EXPECT_FALSE(twain.ProcessMessage({}));
    EXPECT_EQ(twain.sourceClosed, 1);
    EXPECT_FALSE(twain.IsSourceEnabled());
    EXPECT_FALSE(twain.SourceOpen());
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_EVENT, MSG_PROCESSEVENT},
                                                 {DAT_USERINTERFACE, MSG_DISABLEDS},
                                                 {DAT_IDENTITY, MSG_CLOSEDS}}));
}

// A source that closes on a device failure gives the condition with its request; its words for
// it are read while it is still open, and the text's memory goes back to the manager.
TEST_F(CTwainTest, CloseRequestWithAConditionKeepsItWithTheSourcesWords)
{
    RecordingTwain twain;
    Enable(twain);
    m_dsm->events = {MSG_CLOSEDSREQ};
    // This condition travels with the close request itself, whereas conditionCode is what the
    // scripted manager gives as the status of a failed call.
    m_dsm->eventCondition = TWCC_PAPERJAM;
    m_dsm->conditionText = "Document feeder jammed";
    EXPECT_FALSE(twain.ProcessMessage({}));
    EXPECT_EQ(twain.sourceClosed, 1);
    EXPECT_EQ(twain.DeviceCondition(), TWCC_PAPERJAM);
    EXPECT_EQ(twain.DeviceError(), "Document feeder jammed");
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_EVENT, MSG_PROCESSEVENT},
                                                 {DAT_STATUSUTF8, MSG_GET},
                                                 {DAT_USERINTERFACE, MSG_DISABLEDS},
                                                 {DAT_IDENTITY, MSG_CLOSEDS}}));
    EXPECT_TRUE(m_dsm->liveHandles.empty());
}

// A disable answered with TWRC_CHECKSTATUS has disabled the source, but its device was given
// up; a failure told before keeps its words. The next enable starts with nothing noted.
TEST_F(CTwainTest, DisableWithCheckStatusDisablesAndNotesTheLostDevice)
{
    const struct {
        TW_UINT16 closeCondition;
        const char* words;
    } cases[] = {{TWCC_SUCCESS, ""}, {TWCC_PAPERJAM, "Document feeder jammed"}};
    // In the second case the paper jam is noted first, with its words. The disable then replaces
    // the condition with TWCC_CHECKDEVICEONLINE but leaves the words, so both are seen together at
    // the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closeCondition);
        m_dsm->Reset();
        RecordingTwain twain;
        Enable(twain);
        AddRule(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, 0xFFFF, TWRC_CHECKSTATUS);
        m_dsm->conditionCode = TWCC_CHECKDEVICEONLINE;
        m_dsm->events = {MSG_CLOSEDSREQ};
        m_dsm->eventCondition = c.closeCondition;
        m_dsm->conditionText = c.words;
        twain.ProcessMessage({});
        EXPECT_EQ(twain.sourceClosed, 1);
        EXPECT_FALSE(twain.IsSourceEnabled());
        EXPECT_EQ(twain.DeviceCondition(), TWCC_CHECKDEVICEONLINE);
        EXPECT_EQ(twain.DeviceError(), c.words);

        // The close request has closed the source, so it is opened again before enabling. The rule
        // is dropped so that later calls get normal answers.
        m_dsm->rules.clear();
        ASSERT_TRUE(twain.OpenSource());
        ASSERT_TRUE(twain.EnableSource());
        EXPECT_EQ(twain.DeviceCondition(), TWCC_SUCCESS);
        EXPECT_EQ(twain.DeviceError(), "");
    }
}

// The source is asked whether it is still at work only while enabled; a source that reports its
// device silent counts as done, and that condition is kept as the device's.
TEST_F(CTwainTest, SourceBusyWhilePagesAreUnderWay)
{
    const Triplet asked {DAT_PENDINGXFERS, MSG_GET};
    const Triplet words {DAT_STATUSUTF8, MSG_GET};
    // A count of 0xFFFF, TWAIN's value for an unknown number of further pages, is busy just as 2
    // is; 0 is not. Both failures count as not busy, but only TWCC_CHECKDEVICEONLINE is noted as
    // the device's condition and followed by a request for its words. TWCC_SEQERROR leaves the
    // condition at TWCC_SUCCESS.
    const struct {
        bool enabled;
        TW_UINT16 rc;
        TW_UINT16 count;
        TW_UINT16 condition;
        bool busy;
        TW_UINT16 deviceCondition;
        std::vector<Triplet> calls;
    } cases[] = {
        {false, TWRC_SUCCESS, 0xFFFF, TWCC_SUCCESS, false, TWCC_SUCCESS, {}},
        {true, TWRC_SUCCESS, 0xFFFF, TWCC_SUCCESS, true, TWCC_SUCCESS, {asked}},
        {true, TWRC_SUCCESS, 2, TWCC_SUCCESS, true, TWCC_SUCCESS, {asked}},
        {true, TWRC_SUCCESS, 0, TWCC_SUCCESS, false, TWCC_SUCCESS, {asked}},
        {true, TWRC_FAILURE, 0, TWCC_CHECKDEVICEONLINE, false, TWCC_CHECKDEVICEONLINE, {asked, words}},
        {true, TWRC_FAILURE, 0, TWCC_SEQERROR, false, TWCC_SUCCESS, {asked}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << ' ' << c.count << ' ' << c.condition);
        m_dsm->Reset();
        RecordingTwain twain;
        if (c.enabled)
            Enable(twain);
        else
            OpenSource(twain);
        if (c.rc != TWRC_SUCCESS)
            AddRule(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, 0xFFFF, c.rc);
        m_dsm->pendingCount = c.count;
        m_dsm->conditionCode = c.condition;
        EXPECT_EQ(twain.SourceBusy(), c.busy);
        EXPECT_EQ(Triplets(), c.calls);
        EXPECT_EQ(twain.DeviceCondition(), c.deviceCondition);
    }
}

// Only MSG_CLOSEDSREQ closes the source. MSG_CLOSEDSOK is taken from the source and then dropped
// without a notification.
TEST_F(CTwainTest, CloseOkIsIgnored)
{
    RecordingTwain twain;
    Enable(twain);
    m_dsm->events = {MSG_CLOSEDSOK};
    EXPECT_FALSE(twain.ProcessMessage({}));
    EXPECT_EQ(twain.sourceClosed, 0);
    EXPECT_TRUE(twain.IsSourceEnabled());
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_EVENT, MSG_PROCESSEVENT}}));
}

// The flag follows what the source accepted, not what was asked: after a refused disable it is
// still enabled.
TEST_F(CTwainTest, FailedDisableKeepsEnabledFlag)
{
    RecordingTwain twain;
    Enable(twain);
    AddRule(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, 0xFFFF, TWRC_FAILURE);
    EXPECT_FALSE(twain.DisableSource());
    EXPECT_TRUE(twain.IsSourceEnabled());
}

// Release undoes the steps of the start in reverse order. It closes the manager but keeps the
// library loaded, so IsLoaded and DsmOpen differ afterwards.
TEST_F(CTwainTest, ReleaseClosesSourceThenManager)
{
    RecordingTwain twain;
    Enable(twain);
    EXPECT_TRUE(twain.ReleaseTwain());
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_USERINTERFACE, MSG_DISABLEDS},
                                                 {DAT_IDENTITY, MSG_CLOSEDS},
                                                 {DAT_PARENT, MSG_CLOSEDSM}}));
    EXPECT_FALSE(twain.DsmOpen());
    EXPECT_TRUE(twain.IsLoaded());
}

// The inner block ends the object's life before the calls are checked. No source was opened, so
// closing the manager is the only call expected.
TEST_F(CTwainTest, DestructorReleasesManager)
{
    {
        RecordingTwain twain;
        ASSERT_TRUE(twain.InitTwain(&m_window));
        m_dsm->calls.clear();
    }
    EXPECT_EQ(Triplets(), (std::vector<Triplet> {{DAT_PARENT, MSG_CLOSEDSM}}));
}

} // namespace
