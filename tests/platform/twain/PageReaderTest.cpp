/*
 * Drives the page reader and the batch scanner against a fake device that plays back scripted
 * pages, and checks the event logic that turns a batch's state into TWAIN answers. ReadPage is
 * called directly on the fake; BatchScanner runs it on a thread of its own, so those tests wait
 * for the finished state, stop the batch and then look at the fake's counters. The event tests
 * need no device or thread: they feed hand-made BatchState values through PendingCount,
 * DeviceSilent, NextSourceEvent and DeviceCondition.
 */
#include "BatchScanner.h"
#include "FakeScanDevice.h"
#include "PageReader.h"
#include "SourceEvent.h"

#include <gtest/gtest.h>

#include "TestDeadline.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Scripts a one-bit page whose blocks are handed out in order. With a width of 8 a row is one
// byte, so most tests can count bytes as rows; a line count of -1 stands for a height not known
// beforehand.
FakeScanDevice::Page LineartPage(int width, int lines, std::vector<FakeScanDevice::Block> reads)
{
    FakeScanDevice::Page page;
    page.parameters = GrayParameters(width, lines, 1);
    page.reads.assign(reads.begin(), reads.end());
    return page;
}

// A successful read. With no bytes it is a read that had nothing to give yet, not the end of the
// page.
FakeScanDevice::Block Data(std::vector<uint8_t> bytes)
{
    return {SANE_STATUS_GOOD, std::move(bytes)};
}

TEST(PageReader, WholePageIsReadAcrossBlocks)
{
    FakeScanDevice device;
    // Sixteen one-bit pixels make two bytes a row, so the three-byte blocks break in the middle of
    // the second row; rows must not depend on block borders.
    device.pages.push_back(LineartPage(16, 3, {Data({1, 2, 3}), Data({4, 5, 6})}));
    std::atomic<bool> cancel {false};
    ScannedPage page;
    ASSERT_EQ(ReadPage(device, cancel, page), SANE_STATUS_GOOD);
    EXPECT_EQ(page.width, 16);
    EXPECT_EQ(page.height, 3);
    EXPECT_EQ(page.depth, 1);
    EXPECT_EQ(page.bytesPerLine, 2);
    EXPECT_EQ(page.rows, (std::vector<uint8_t> {1, 2, 3, 4, 5, 6}));
}

TEST(PageReader, ShortFrameIsFilledWithWhite)
{
    // In SANE's one-bit frames a set bit is black, so white is 0x00 there, while in gray it is
    // 0xFF.
    const struct {
        int depth;
        uint8_t white;
    } cases[] = {{1, 0x00}, {8, 0xFF}};
    for (const auto& c : cases) {
        FakeScanDevice device;
        FakeScanDevice::Page script;
        script.parameters = GrayParameters(16, 3, c.depth);
        script.reads.push_back(Data({7, 7, 7}));
        device.pages.push_back(script);
        std::atomic<bool> cancel {false};
        ScannedPage page;
        ASSERT_EQ(ReadPage(device, cancel, page), SANE_STATUS_GOOD);
        // 16 x 3 pixels are 6 bytes at one bit and 48 at eight. Three bytes arrive, so index 2 is
        // the last scanned byte and index 3 the first filled one, in the middle of a row in both
        // cases.
        const size_t size = c.depth == 1 ? 6 : 48;
        ASSERT_EQ(page.rows.size(), size);
        EXPECT_EQ(page.rows[2], 7);
        EXPECT_EQ(page.rows[3], c.white);
        EXPECT_EQ(page.rows.back(), c.white);
    }
}

TEST(PageReader, UnknownHeightEndsWithTheData)
{
    FakeScanDevice device;
    // Five bytes at one byte per row give a height of 5, taken from the data alone.
    device.pages.push_back(LineartPage(8, -1, {Data({1, 2}), Data({3, 4, 5})}));
    std::atomic<bool> cancel {false};
    ScannedPage page;
    ASSERT_EQ(ReadPage(device, cancel, page), SANE_STATUS_GOOD);
    EXPECT_EQ(page.height, 5);
}

TEST(PageReader, LongerFrameIsCut)
{
    FakeScanDevice device;
    // Four rows arrive for a promised two; the surplus is dropped and the page still counts as
    // good.
    device.pages.push_back(LineartPage(8, 2, {Data({1, 2, 3, 4})}));
    std::atomic<bool> cancel {false};
    ScannedPage page;
    ASSERT_EQ(ReadPage(device, cancel, page), SANE_STATUS_GOOD);
    EXPECT_EQ(page.rows, (std::vector<uint8_t> {1, 2}));
}

TEST(PageReader, EmptyReadsAreWaitedThrough)
{
    FakeScanDevice device;
    // The first read is empty as well, so neither a leading nor a later empty block may end the
    // page or leave a gap in its rows.
    device.pages.push_back(LineartPage(8, 2, {Data({}), Data({9}), Data({}), Data({8})}));
    std::atomic<bool> cancel {false};
    ScannedPage page;
    ASSERT_EQ(ReadPage(device, cancel, page), SANE_STATUS_GOOD);
    EXPECT_EQ(page.rows, (std::vector<uint8_t> {9, 8}));
}

TEST(PageReader, PageWithoutRowsIsAnError)
{
    FakeScanDevice device;
    // With no height promised and no data sent there is nothing to fill up with white, unlike a
    // short frame of known height, so the page fails instead of coming out empty.
    device.pages.push_back(LineartPage(8, -1, {}));
    std::atomic<bool> cancel {false};
    ScannedPage page;
    EXPECT_EQ(ReadPage(device, cancel, page), SANE_STATUS_IO_ERROR);
}

// The cancel that ends a failed or stopped page is the caller's, once it has told of the end.
TEST(PageReader, EmptyFeederIsReportedAndLeftToTheCaller)
{
    FakeScanDevice device;
    std::atomic<bool> cancel {false};
    ScannedPage page;
    EXPECT_EQ(ReadPage(device, cancel, page), SANE_STATUS_NO_DOCS);
    EXPECT_EQ(device.cancels, 0);
    // The status comes from the start, so no read may be tried on a device that has no page.
    EXPECT_EQ(device.readCalls, 0);
}

TEST(PageReader, ReadErrorIsReportedWithoutACancel)
{
    FakeScanDevice device;
    device.pages.push_back(LineartPage(8, 4, {Data({1}), {SANE_STATUS_JAMMED, {}}}));
    std::atomic<bool> cancel {false};
    ScannedPage page;
    EXPECT_EQ(ReadPage(device, cancel, page), SANE_STATUS_JAMMED);
    EXPECT_EQ(device.cancels, 0);
    // One good block and the jam: the error ends the page without another try, and the row already
    // read does not turn it into a short page filled with white.
    EXPECT_EQ(device.readCalls, 2);
}

TEST(PageReader, CancelFlagStopsAfterAFirstBlock)
{
    FakeScanDevice device;
    device.pages.push_back(LineartPage(8, 4, {Data({1}), Data({2}), Data({3})}));
    // The flag is set before the call, yet one read is expected: it takes effect only after a
    // block has been fetched, and the two further blocks stay unread.
    std::atomic<bool> cancel {true};
    ScannedPage page;
    EXPECT_EQ(ReadPage(device, cancel, page), SANE_STATUS_CANCELLED);
    EXPECT_EQ(device.readCalls, 1);
    EXPECT_EQ(device.cancels, 0);
}

TEST(PageReader, UnsupportedFramesAreRefusedAfterARead)
{
    FakeScanDevice device;
    FakeScanDevice::Page script = LineartPage(8, 2, {Data({1, 2})});
    // A red frame that is not the last belongs to a scan sent colour by colour, which is refused
    // rather than taken for a gray page. The refusal still comes after one read, as with the
    // cancel flag.
    script.parameters.format = SANE_FRAME_RED;
    script.parameters.last_frame = SANE_FALSE;
    device.pages.push_back(script);
    std::atomic<bool> cancel {false};
    ScannedPage page;
    EXPECT_EQ(ReadPage(device, cancel, page), SANE_STATUS_UNSUPPORTED);
    EXPECT_EQ(device.readCalls, 1);
    EXPECT_EQ(device.cancels, 0);
}

// Polls for up to five seconds, 500 times 10 ms. A failed ASSERT_TRUE leaves only this helper, so
// the calling test runs on and its own checks may fail too.
void WaitFinished(const BatchScanner& batch)
{
    for (int i = 0; i < 500 && !batch.State().finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(batch.State().finished);
}

TEST(BatchScanner, FeederBatchEndsAtNoDocsAndNeverStartsAgain)
{
    auto shared = std::make_shared<FakeScanDevice>();
    // The batch shares ownership of the fake, and the test keeps its own pointer so that the
    // counters can still be read after the stop.
    FakeScanDevice& device = *shared;
    for (int i = 0; i < 3; ++i)
        device.pages.push_back(LineartPage(8, 1, {Data({static_cast<uint8_t>(i)})}));
    BatchScanner batch;
    // A limit of 0 means no limit: the batch goes on until a start fails.
    batch.Start(shared, 0);
    WaitFinished(batch);
    // The device is cancelled after the end was told: the thread is done once it is stopped.
    batch.Stop();
    EXPECT_FALSE(batch.GivenUp());
    EXPECT_EQ(batch.State().endStatus, SANE_STATUS_NO_DOCS);
    EXPECT_EQ(batch.State().pagesRead, 3);
    // Three starts for the pages and a fourth that finds the feeder empty; a fifth would mean that
    // the batch tried again after its end.
    EXPECT_EQ(device.starts, 4);
    // Pages follow each other without a cancel; the empty feeder's failed start gets one.
    EXPECT_EQ(device.cancels, 1);
    ScannedPage page;
    for (uint8_t i = 0; i < 3; ++i) {
        // Pages outlive the stop and come out in the order they were read, each carrying its own
        // number as its only row.
        ASSERT_TRUE(batch.TakePage(page));
        EXPECT_EQ(page.rows, std::vector<uint8_t> {i});
    }
    EXPECT_FALSE(batch.TakePage(page));
}

TEST(BatchScanner, PageLimitStopsAndIdlesTheDevice)
{
    auto shared = std::make_shared<FakeScanDevice>();
    FakeScanDevice& device = *shared;
    for (int i = 0; i < 3; ++i)
        device.pages.push_back(LineartPage(8, 1, {Data({1})}));
    BatchScanner batch;
    batch.Start(shared, 1);
    WaitFinished(batch);
    batch.Stop();
    // Reaching the limit is a normal end, so the status is good rather than out of documents. The
    // two pages left in the script are never started, but the device still gets its one cancel.
    EXPECT_EQ(batch.State().endStatus, SANE_STATUS_GOOD);
    EXPECT_EQ(batch.State().readyPages, 1u);
    EXPECT_EQ(device.starts, 1);
    EXPECT_EQ(device.cancels, 1);
}

TEST(BatchScanner, ErrorEndsTheBatchWithItsStatus)
{
    auto shared = std::make_shared<FakeScanDevice>();
    FakeScanDevice& device = *shared;
    device.pages.push_back(LineartPage(8, 1, {Data({1})}));
    device.pages.push_back(LineartPage(8, 1, {{SANE_STATUS_JAMMED, {}}}));
    // This page must stay untouched: the batch ends at the jam, so two starts are expected, not
    // three.
    device.pages.push_back(LineartPage(8, 1, {Data({1})}));
    BatchScanner batch;
    batch.Start(shared, 0);
    WaitFinished(batch);
    batch.Stop();
    EXPECT_EQ(batch.State().endStatus, SANE_STATUS_JAMMED);
    EXPECT_EQ(batch.State().pagesRead, 1);
    EXPECT_EQ(device.starts, 2);
    EXPECT_EQ(device.cancels, 1);
    EXPECT_FALSE(device.cancelledBeforeRead);
}

// A device that fails and then never returns from its cancel, as SANE's test backend can on a
// jam: the failure is told at once, and the stop abandons the device within its bound, which
// lets the thread go: nothing is left behind.
TEST(BatchScanner, DeviceThatNeverReturnsFromItsCancelIsAbandoned)
{
    // The deadline lies above the 30 seconds of slack allowed for the stop below, so a slow stop
    // fails its own check before the deadline is reached.
    TestDeadline deadline(BatchScanner::kStopBound + 60s, "DeviceThatNeverReturnsFromItsCancelIsAbandoned");
    std::promise<void> release;
    // A shared future can be copied into the callback, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    auto device = std::make_shared<FakeScanDevice>();
    device->pages.push_back(LineartPage(8, 1, {Data({1})}));
    device->pages.push_back(LineartPage(8, 1, {Data({2}), {SANE_STATUS_JAMMED, {}}}));
    device->onCancel = [released] { released.wait(); };
    // Abandoning is what frees the blocked cancel, and with it the thread. The promise can be set
    // only once, so a second abandon would throw. It is declared outside the inner block because
    // the callback refers to it for as long as the batch lives.
    device->onAbandon = [&release] { release.set_value(); };
    // Only a weak pointer stays with the test. The strong one is moved into the batch, so the
    // device can expire once the batch and its thread have let go.
    std::weak_ptr<FakeScanDevice> left = device;
    {
        BatchScanner batch;
        batch.Start(std::move(device), 0);
        WaitFinished(batch);
        EXPECT_EQ(batch.State().endStatus, SANE_STATUS_JAMMED);
        // A failure alone does not give the device up; only a stop that runs out of time does.
        EXPECT_FALSE(batch.GivenUp());

        const auto stopping = std::chrono::steady_clock::now();
        batch.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, BatchScanner::kStopBound + 30s);
        EXPECT_TRUE(batch.GivenUp());
        EXPECT_EQ(left.lock()->abandons, 1);
        const BatchState state = batch.State();
        EXPECT_TRUE(state.givenUp);
        // The second page delivered a row before it jammed, but only whole pages are counted.
        EXPECT_EQ(state.pagesRead, 1);
        ScannedPage page;
        EXPECT_TRUE(batch.TakePage(page)) << "the page read before the failure stays";
        // Given up once, the device is never started again.
        auto other = std::make_shared<FakeScanDevice>();
        batch.Start(other, 0);
        batch.Stop();
        EXPECT_EQ(other->starts, 0);
    }
    EXPECT_TRUE(left.expired()) << "the batch's thread still holds the device";
}

// The scanner's own cancel in the middle of a page cuts it; one in place of the next page's
// start cuts nothing and stays a normal end.
TEST(BatchScanner, CancelOfTheScannerTellsWhetherItCutAPage)
{
    // In both cases the first page is read in full and the scanner then reports the same cancelled
    // status, so the status alone cannot tell them apart; cutAtDevice has to.
    const struct {
        const char* name;
        FakeScanDevice::Page second;
        bool cut;
    } cases[] = {
        {"mid-page", LineartPage(8, 2, {Data({2}), {SANE_STATUS_CANCELLED, {}}}), true},
        {"at the start", [] {
             // The start itself fails, so the scripted row is never delivered and no page is open
             // to be cut.
             FakeScanDevice::Page page = LineartPage(8, 1, {Data({2})});
             page.startStatus = SANE_STATUS_CANCELLED;
             return page;
         }(), false},
    };
    for (const auto& c : cases) {
        auto device = std::make_shared<FakeScanDevice>();
        device->pages.push_back(LineartPage(8, 1, {Data({1})}));
        device->pages.push_back(c.second);
        BatchScanner batch;
        batch.Start(device, 0);
        WaitFinished(batch);
        batch.Stop();
        ScannedPage first;
        EXPECT_TRUE(batch.TakePage(first)) << c.name;
        const BatchState state = batch.State();
        EXPECT_EQ(state.endStatus, SANE_STATUS_CANCELLED) << c.name;
        EXPECT_EQ(state.cutAtDevice, c.cut) << c.name;
        EXPECT_EQ(state.pagesRead, 1) << c.name;
        EXPECT_EQ(DeviceCondition(state), c.cut ? TWCC_CANCELLEDATDEVICE : TWCC_SUCCESS) << c.name;
        // Only the cut page asks the application to close the source. After a cancel between pages
        // one page has been delivered, so the batch ends quietly.
        EXPECT_EQ(NextSourceEvent(state, false), c.cut ? MSG_CLOSEDSREQ : MSG_NULL) << c.name;
    }
}

TEST(BatchScanner, EventDescriptorIsReadableUntilDrained)
{
    auto device = std::make_shared<FakeScanDevice>();
    device->pages.push_back(LineartPage(8, 1, {Data({1})}));
    BatchScanner batch;
    batch.Start(device, 0);
    WaitFinished(batch);
    uint64_t count = 0;
    EXPECT_EQ(read(batch.EventDescriptor(), &count, sizeof count), static_cast<ssize_t>(sizeof count));
    // The descriptor carries a counter that one read takes whole. By now at least the page and the
    // end of the batch have been signalled, hence two or more.
    EXPECT_GE(count, 2u);
    batch.Signal();
    batch.Drain();
    // Nothing is left after the drain, and the read returns -1 instead of blocking, which needs a
    // descriptor in non-blocking mode.
    EXPECT_EQ(read(batch.EventDescriptor(), &count, sizeof count), -1);
}

// The silence of a running batch counts from its device's last sign of life: a read that keeps
// waiting lets it grow, and it is zero once the batch has ended.
TEST(BatchScanner, SilenceGrowsWhileAReadKeepsWaiting)
{
    TestDeadline deadline(60s, "SilenceGrowsWhileAReadKeepsWaiting");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto device = std::make_shared<FakeScanDevice>();
    device->pages.push_back(LineartPage(8, 2, {Data({1}), Data({2})}));
    // The counter lives in the closure, hence mutable. The second read is the one held back, so
    // the device has already delivered data when the silence starts to grow.
    device->onRead = [released, reads = 0]() mutable {
        if (++reads == 2)
            released.wait();
    };
    BatchScanner batch;
    batch.Start(device, 0);
    // Up to 30 seconds of polling for 200 ms of silence, which leaves room on a slow machine and
    // stays within the deadline of 60.
    for (int i = 0; i < 3000 && batch.State().silence < 200ms; ++i)
        std::this_thread::sleep_for(10ms);
    // These are EXPECT checks on purpose of order: an ASSERT would leave the test before the
    // release, with the batch's read still waiting.
    EXPECT_GE(batch.State().silence, 200ms);
    EXPECT_FALSE(batch.State().finished);
    release.set_value();
    WaitFinished(batch);
    EXPECT_EQ(batch.State().silence, 0ms);
    EXPECT_EQ(batch.State().pagesRead, 1);
}

// Asked while enabled, a source counts the pages waiting, else -1 (0xFFFF: more to come) while its
// batch runs; a device given up, or silent for the bound in a running batch, does not respond.
// Before its first data the device gets the longer first-page bound (a lamp warming up).
TEST(SourceEvent, PendingCountSaysMoreToComeWhileTheBatchRuns)
{
    // The seventh value of a state tells whether the device has sent data, and so picks the bound.
    // A silence equal to kDeviceSilenceBound counts as silent with it set and not with it clear,
    // where kFirstPageSilenceBound applies. Both bounds are inclusive: a second less than the
    // first-page bound still passes. A device given up is silent whatever its time, and its count
    // is 0 rather than more to come.
    const struct {
        BatchState batch;
        // A page already taken up by the transfer still counts as waiting, so no ready page plus a
        // current one gives 1.
        bool hasCurrent;
        TW_UINT16 count;
        bool silent;
    } cases[] = {
        {{2, false, SANE_STATUS_GOOD, 2}, false, 2, false},
        {{0, false, SANE_STATUS_GOOD, 2}, true, 1, false},
        {{0, false, SANE_STATUS_GOOD, 2, false, 29s, true}, false, 0xFFFF, false},
        {{0, false, SANE_STATUS_GOOD, 2, false, kDeviceSilenceBound, true}, false, 0xFFFF, true},
        {{0, false, SANE_STATUS_GOOD, 0, false, kDeviceSilenceBound, false}, false, 0xFFFF, false},
        {{0, false, SANE_STATUS_GOOD, 0, false, kFirstPageSilenceBound - 1s, false}, false, 0xFFFF, false},
        {{0, false, SANE_STATUS_GOOD, 0, false, kFirstPageSilenceBound, false}, false, 0xFFFF, true},
        {{0, true, SANE_STATUS_NO_DOCS, 10}, false, 0, false},
        {{1, true, SANE_STATUS_NO_DOCS, 10}, false, 1, false},
        {{0, true, SANE_STATUS_JAMMED, 3}, false, 0, false},
        {{0, false, SANE_STATUS_GOOD, 3, true}, false, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PendingCount(c.batch, c.hasCurrent), c.count)
            << c.batch.readyPages << ' ' << c.batch.finished << ' ' << c.batch.silence.count();
        EXPECT_EQ(DeviceSilent(c.batch, kFirstPageSilenceBound), c.silent) << c.batch.finished << ' ' << c.batch.silence.count();
    }
}

TEST(SourceEvent, PagesFirstThenACloseRequestOnlyWhereNoPageWouldEndTheBatch)
{
    // Ready pages come first, even after a jam or a device given up. With none left, a failure, a
    // cut page, a crash or a device given up asks for a close, the last two even while the batch
    // is unfinished. An empty feeder asks only if no page was read: 10 pages give no event, 0
    // pages a close request. Once a close was requested it is not repeated.
    const struct {
        BatchState batch;
        bool closeRequested;
        TW_UINT16 event;
    } cases[] = {
        {{0, false, SANE_STATUS_GOOD, 0}, false, MSG_NULL},
        {{2, false, SANE_STATUS_GOOD, 2}, false, MSG_XFERREADY},
        {{1, true, SANE_STATUS_JAMMED, 3}, false, MSG_XFERREADY},
        {{0, true, SANE_STATUS_JAMMED, 3}, false, MSG_CLOSEDSREQ},
        {{0, true, SANE_STATUS_JAMMED, 0}, true, MSG_NULL},
        {{0, true, SANE_STATUS_NO_DOCS, 10}, false, MSG_NULL},
        {{0, true, SANE_STATUS_NO_DOCS, 0}, false, MSG_CLOSEDSREQ},
        {{0, true, SANE_STATUS_GOOD, 1}, false, MSG_NULL},
        {{0, true, SANE_STATUS_CANCELLED, 2}, false, MSG_NULL},
        {{0, true, SANE_STATUS_IO_ERROR, 2}, false, MSG_CLOSEDSREQ},
        {{0, false, SANE_STATUS_GOOD, 3, true}, false, MSG_CLOSEDSREQ},
        {{1, false, SANE_STATUS_GOOD, 3, true}, false, MSG_XFERREADY},
        {{0, true, SANE_STATUS_JAMMED, 3, true}, true, MSG_NULL},
        {{0, true, SANE_STATUS_CANCELLED, 2, false, 0s, true, true}, false, MSG_CLOSEDSREQ},
        {{0, true, SANE_STATUS_IO_ERROR, 2, false, 0s, true, false, true}, false, MSG_CLOSEDSREQ},
        {{0, false, SANE_STATUS_GOOD, 2, false, 0s, true, false, true}, false, MSG_CLOSEDSREQ},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextSourceEvent(c.batch, c.closeRequested), c.event)
            << c.batch.readyPages << ' ' << c.batch.finished << ' ' << c.batch.endStatus << ' ' << c.batch.pagesRead
            << ' ' << c.batch.givenUp;
}

// What the close request tells of the device: nothing for a normal end, TWAIN's nearest
// condition for a failure, the device as offline once it was given up, a general failure once
// its backend crashed, and our own condition for a page the scanner cut.
TEST(SourceEvent, DeviceConditionNamesFailuresOnly)
{
    // The order of the tests matters where states overlap: a jam on a device given up reports the
    // device offline, not the jam, and an I/O error with the crash flag set reports the general
    // failure. Statuses without a nearer match, such as a busy device, become an operation error.
    const struct {
        BatchState batch;
        TW_UINT16 condition;
    } cases[] = {
        {{0, false, SANE_STATUS_GOOD, 2}, TWCC_SUCCESS},
        {{0, true, SANE_STATUS_GOOD, 2}, TWCC_SUCCESS},
        {{0, true, SANE_STATUS_NO_DOCS, 0}, TWCC_SUCCESS},
        {{0, true, SANE_STATUS_CANCELLED, 1}, TWCC_SUCCESS},
        {{0, true, SANE_STATUS_JAMMED, 1}, TWCC_PAPERJAM},
        {{0, true, SANE_STATUS_COVER_OPEN, 0}, TWCC_INTERLOCK},
        {{0, true, SANE_STATUS_NO_MEM, 0}, TWCC_LOWMEMORY},
        {{0, true, SANE_STATUS_IO_ERROR, 2}, TWCC_OPERATIONERROR},
        {{0, true, SANE_STATUS_DEVICE_BUSY, 0}, TWCC_OPERATIONERROR},
        {{0, false, SANE_STATUS_GOOD, 2, true}, TWCC_CHECKDEVICEONLINE},
        {{0, true, SANE_STATUS_JAMMED, 2, true}, TWCC_CHECKDEVICEONLINE},
        {{0, true, SANE_STATUS_CANCELLED, 2, false, 0s, true, true}, TWCC_CANCELLEDATDEVICE},
        {{0, true, SANE_STATUS_IO_ERROR, 2, false, 0s, true, false, true}, TWCC_BUMMER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceCondition(c.batch), c.condition) << c.batch.finished << ' ' << c.batch.endStatus << ' '
                                                         << c.batch.givenUp;
}

} // namespace
