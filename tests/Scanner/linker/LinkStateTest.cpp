/*
 * Checks the rules by which a range of scans is linked, extended and shown, without a dialog.
 * Short strings of steps are run through Driver, which keeps a LinkState together with the control
 * reports it leads to. Tables compare the end state after such a string, and a second table
 * replays the steps that rebuild a range after a page was deleted. The remaining tests call
 * LinkState directly to reach states Driver skips over, such as scans loaded with no range
 * started.
 */
#include "linker/LinkState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Drives a LinkState the way the linker does: 'L' is a supplier load (load, then the reload's
// SKIP), 'S' SKIP, 'J' JOIN, 'U' UN-JOIN, 'R' RESET (reset, then SKIP). Each report the dialog
// sends is recorded; a refused UN-JOIN sends none.
struct Driver {
    LinkState state;
    std::vector<std::string> reports;
    // Counts the UN-JOINs that returned false, since they leave no trace in reports.
    int refusals = 0;

    void Report() { reports.push_back(FormatControlState(state.Buttons())); }

    // Steps add to the state left by earlier calls, so a test can run a sequence in parts.
    // scanCount matters only to 'L'.
    void Run(const std::string& ops, int scanCount)
    {
        for (char op : ops) {
            switch (op) {
            case 'L':
                state.Load(scanCount);
                Report();
                state.Skip();
                Report();
                break;
            case 'S':
                state.Skip();
                Report();
                break;
            case 'J':
                state.Join();
                Report();
                break;
            case 'U':
                if (state.Unjoin())
                    Report();
                else
                    ++refusals;
                break;
            case 'R':
                state.Reset();
                Report();
                state.Skip();
                Report();
                break;
            default:
                // FAIL() returns from the function at once, so the remaining steps are not run. It
                // can be used here because Run returns void.
                FAIL() << "unknown step " << op;
            }
        }
    }
};

// One string of steps and the state it must end in. Scans and rows count from 0, while current is
// one past the last linked scan in the started ranges here: after "LJJ" scans 0 to 2 are linked
// and current is 3.
struct RangeCase {
    const char* name;
    int scans;
    const char* ops;
    int current;
    int lastLinked;
    int firstLinked;
    bool started;
    // The rows from firstLinked to lastLinked, cut off at the number of scans, so a range past the
    // end adds no row.
    std::vector<int32_t> checked;
    // The last linked scan once a range is started, otherwise current.
    int shown;
    const char* report;  // the last one sent
    int refusals;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkRangeTest : public ::testing::TestWithParam<RangeCase> {};
}

TEST_P(LinkRangeTest, EndsInTheExpectedRange)
{
    const RangeCase& c = GetParam();
    Driver d;
    d.Run(c.ops, c.scans);
    EXPECT_EQ(d.state.Current(), c.current);
    EXPECT_EQ(d.state.LastLinked(), c.lastLinked);
    EXPECT_EQ(d.state.FirstLinked(), c.firstLinked);
    EXPECT_EQ(d.state.IsStarted(), c.started);
    EXPECT_EQ(d.state.CheckedRows(), c.checked);
    EXPECT_EQ(d.state.ShownScan(), c.shown);
    // The selected row is one below current even where that is no row: UN-JOIN before any load
    // gives -1 and so -2.
    EXPECT_EQ(d.state.SelectedRow(), c.current - 1);
    ASSERT_FALSE(d.reports.empty());
    EXPECT_EQ(d.reports.back(), c.report);
    EXPECT_EQ(d.refusals, c.refusals);
}

// For RangeInTheMiddle, the load links scan 0, two SKIPs move the one-page range to scan 2, and
// two JOINs extend it to scan 4 with current at 5. JOIN is then off, as current equals the scan
// count. One step further, in JoinPastTheLastScan, current is 4 of 3 and JOIN is reported on
// again. UN-JOIN is on while the range has more than one page.
INSTANTIATE_TEST_SUITE_P(
    Linker, LinkRangeTest,
    ::testing::Values(
        RangeCase{"ThreeJustLoaded", 3, "L", 1, 0, 0, true, {0}, 0, "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1", 0},
        RangeCase{"OneLoaded", 1, "L", 1, 0, 0, true, {0}, 0, "CONTROL_STATE:0UN-JOIN;0JOIN;0;1;1", 0},
        RangeCase{"ThreeJoinJoin", 3, "LJJ", 3, 2, 0, true, {0, 1, 2}, 2, "CONTROL_STATE:1UN-JOIN;0JOIN;0;1;1", 0},
        RangeCase{"JoinPastTheLastScan", 3, "LJJJ", 4, 3, 0, true, {0, 1, 2}, 3,
                  "CONTROL_STATE:1UN-JOIN;1JOIN;1;1;1", 0},
        RangeCase{"UnjoinOneOfThree", 3, "LJJU", 2, 1, 0, true, {0, 1}, 1, "CONTROL_STATE:1UN-JOIN;1JOIN;1;1;1", 0},
        RangeCase{"UnjoinOnOnePageRangeIsRefused", 3, "LU", 1, 0, 0, true, {0}, 0,
                  "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1", 1},
        RangeCase{"UnjoinBackToOnePageThenRefused", 3, "LJUU", 1, 0, 0, true, {0}, 0,
                  "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1", 1},
        RangeCase{"SkipMovesTheRange", 4, "LJS", 3, 2, 2, true, {2}, 2, "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1", 0},
        RangeCase{"SkipAtTheEndLinksNothing", 3, "LJJS", 4, 3, 3, true, {}, 3,
                  "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1", 0},
        RangeCase{"ResetBackToScanZero", 3, "LJJR", 1, 0, 0, true, {0}, 0, "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1", 0},
        RangeCase{"UnjoinBeforeAnyLoad", 0, "U", -1, 0, 0, false, {}, -1, "CONTROL_STATE:0UN-JOIN;0JOIN;1;0;0", 0},
        RangeCase{"LoadAfterUnjoinStartsAfresh", 2, "UL", 1, 0, 0, true, {0}, 0,
                  "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1", 0},
        RangeCase{"TwoScansJoinedFully", 2, "LJ", 2, 1, 0, true, {0, 1}, 1, "CONTROL_STATE:1UN-JOIN;0JOIN;0;1;1", 0},
        RangeCase{"RangeInTheMiddle", 5, "LSSJJ", 5, 4, 2, true, {2, 3, 4}, 4,
                  "CONTROL_STATE:1UN-JOIN;0JOIN;0;1;1", 0}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST(LinkStateTest, LoadReportsBeforeItsSkipAndResetReportsTwice)
{
    Driver d;
    d.Run("L", 3);
    EXPECT_EQ(d.reports, (std::vector<std::string>{"CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1",
                                                   "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1"}));
    // Only the reports are dropped; the range from the load goes on, so the first JOIN takes
    // current from 1 to 2.
    d.reports.clear();
    d.Run("JJR", 3);
    EXPECT_EQ(d.reports, (std::vector<std::string>{"CONTROL_STATE:1UN-JOIN;1JOIN;1;1;1",
                                                   "CONTROL_STATE:1UN-JOIN;0JOIN;0;1;1",
                                                   "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1",
                                                   "CONTROL_STATE:0UN-JOIN;1JOIN;1;1;1"}));
}

// Load() alone starts no range; the first Skip() does. Until then JOIN and UN-JOIN just count
// current up and down, and UN-JOIN is not refused: four of them take it from 2 to -2.
TEST(LinkStateTest, JoinAndUnjoinWithoutAStartedRangeOnlyMoveCurrent)
{
    LinkState state;
    state.Load(3);
    state.Join();
    state.Join();
    EXPECT_EQ(state.Current(), 2);
    EXPECT_EQ(state.LastLinked(), 0);
    EXPECT_TRUE(state.CheckedRows().empty());
    EXPECT_EQ(state.ShownScan(), 2) << "before a range is started the pane shows current";
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(state.Unjoin());
    EXPECT_EQ(state.Current(), -2) << "no lower bound";
}

// The steps leave scans 0 to 2 linked with current at 3. Clearing resets the count and current but
// not the last linked scan, so LastLinked() may then name a scan that is no longer there.
TEST(LinkStateTest, ClearingScansKeepsLastLinkedAndStarted)
{
    LinkState state;
    state.Load(5);
    state.Skip();
    state.Join();
    state.Join();
    state.ClearScans();
    EXPECT_EQ(state.ScanCount(), 0);
    EXPECT_EQ(state.Current(), 0);
    EXPECT_EQ(state.FirstLinked(), 0);
    EXPECT_EQ(state.LastLinked(), 2);
    EXPECT_TRUE(state.IsStarted());
    EXPECT_EQ(FormatControlState(state.Buttons()), "CONTROL_STATE:0UN-JOIN;0JOIN;0;0;0");
}

// A whole LinkButtons is compared, so a button that is not set here and came on would fail the
// test. UN-JOIN is left out because no range has two pages yet.
TEST(LinkStateTest, ButtonsFollowTheScanCount)
{
    LinkState state;
    EXPECT_EQ(state.Buttons(), LinkButtons{});
    state.Load(2);
    LinkButtons loaded;
    loaded.join = loaded.skip = loaded.commit = loaded.reset = loaded.del = loaded.done = true;
    EXPECT_EQ(state.Buttons(), loaded);
}

// The captions stand directly behind the digits of the first two fields. With just join and commit
// set, the second and fourth fields are 1.
TEST(LinkStateTest, ReportCarriesTheCaptionsOnTheButtons)
{
    LinkButtons b;
    b.join = b.commit = true;
    EXPECT_EQ(FormatControlState(b, "Back", "Next"), "CONTROL_STATE:0Back;1Next;0;1;0");
}

// One scan and 1000 JOINs take current from 1 to 1001. CheckedRows() must still name only row 0,
// the one row that exists.
TEST(LinkStateTest, HostSteppingWithoutBoundDoesNotOverflow)
{
    LinkState state;
    state.Load(1);
    state.Skip();
    for (int i = 0; i < 1000; ++i)
        state.Join();
    EXPECT_EQ(state.Current(), 1001);
    EXPECT_EQ(state.CheckedRows(), std::vector<int32_t>{0});
}

// A range as it stood before its last page was deleted, and the range expected after reloading one
// scan fewer and replaying the steps.
struct ReplayCase {
    const char* name;
    int scansBefore;
    const char* opsBefore;
    int current;  // after the reload and the replay over one scan fewer
    int lastLinked;
    int firstLinked;
    std::vector<int32_t> checked;
};

void PrintTo(const ReplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeleteReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(DeleteReplayTest, RebuildsTheRangeWithoutTheDeletedPage)
{
    const ReplayCase& c = GetParam();
    Driver before;
    before.Run(c.opsBefore, c.scansBefore);
    // For LastOfRangeTwoToFour current is 5 and the first linked scan 2, which gives SKIP, SKIP,
    // JOIN. After the reload's current of 1 these lead to 2, 3 and 4, so scans 2 and 3 are linked.
    const auto steps = DeleteReplaySteps(before.state.Current(), before.state.FirstLinked());

    Driver after;
    after.Run("L", c.scansBefore - 1);
    for (LinkStep step : steps)
        after.Run(step == LinkStep::Skip ? "S" : "J", c.scansBefore - 1);
    EXPECT_EQ(after.state.Current(), c.current);
    EXPECT_EQ(after.state.LastLinked(), c.lastLinked);
    EXPECT_EQ(after.state.FirstLinked(), c.firstLinked);
    EXPECT_EQ(after.state.CheckedRows(), c.checked);
    // The 2 are the reports of the load and of its own SKIP.
    EXPECT_EQ(after.reports.size(), 2 + steps.size()) << "every replayed step reports";
}

// A one-page range loses its only page, so it moves to the scan before: from 2 to 1. At scan 0
// there is none before, and the reload alone puts the range on the scan that is now first.
INSTANTIATE_TEST_SUITE_P(
    Linker, DeleteReplayTest,
    ::testing::Values(ReplayCase{"LastOfRangeTwoToFour", 6, "LSSJJ", 4, 3, 2, {2, 3}},
                      ReplayCase{"OnePageRangeAtTwo", 4, "LSS", 2, 1, 1, {1}},
                      ReplayCase{"OnePageRangeAtZero", 3, "L", 1, 0, 0, {0}},
                      ReplayCase{"RangeFromZero", 4, "LJJ", 2, 1, 0, {0, 1}}),
    [](const ::testing::TestParamInfo<ReplayCase>& info) { return info.param.name; });

// The SKIPs come first because a SKIP after a JOIN would drop the joined pages. The load's own
// SKIP already links scan 0, so one-page ranges at scans 1 and 0 need no step.
TEST(LinkStateTest, DeleteReplayStepsSkipUpToTheFirstLinkedThenJoin)
{
    EXPECT_EQ(DeleteReplaySteps(5, 2), (std::vector<LinkStep>{LinkStep::Skip, LinkStep::Skip, LinkStep::Join}));
    EXPECT_TRUE(DeleteReplaySteps(2, 1).empty());
    EXPECT_TRUE(DeleteReplaySteps(1, 0).empty());
}
