/*
 * Checks how a due date is derived from the dates at the front of page file names. ComputeDueDate
 * gets the page names and the current time as arguments, so the table of cases gives the same
 * answer on any day. The earliest page date wins, today is used when no page has a date, and an
 * impossible date abandons the result and names the page. Separate tests cover reading one name,
 * formatting, the message text and a day without a midnight.
 */
#include "store/DueDate.h"
#include "LocalTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {
// Sets the local time zone while it lives.
class ZoneScope {
public:
    // The old value is copied into a string before setenv, because the pointer from getenv may not
    // survive the change. tzset makes the C library take up the new zone.
    explicit ZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadZone = old != nullptr;
        if (m_hadZone)
            m_oldZone = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was not set is removed again, not left as an empty one, since the C library
    // treats the two differently.
    ~ZoneScope()
    {
        if (m_hadZone)
            setenv("TZ", m_oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_oldZone;
};

// One row of the table: the page names go in, and exactly one of the two expected texts is
// non-empty.
struct DueCase {
    const char* name;
    std::vector<std::string> pages;
    const char* dueDate;         // with "today" 10 June 2024, 15:00
    const char* impossibleName;  // the page that abandons the pre-commit, or ""
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of the raw bytes.
void PrintTo(const DueCase& c, std::ostream* os)
{
    *os << c.name;
}

class DueDateTest : public ::testing::TestWithParam<DueCase> {};
}

// Both fields are compared in each case, so an impossible page must also leave the due date empty.
TEST_P(DueDateTest, IsTheEarliestPageDateOrToday)
{
    const DueCase& c = GetParam();
    const DueDateResult result = ComputeDueDate(c.pages, MakeLocalTime(2024, 6, 10, 15));
    EXPECT_EQ(result.dueDate, c.dueDate);
    EXPECT_EQ(result.impossibleName, c.impossibleName);
}

// A day up to 31 that its month lacks rolls over: 30 February 2024 gives 1 March, and in 2023 it
// gives 2 March. A zero month or day means no date at all, while month 13 or day 32 is impossible.
// The lambda at the end turns the case names into test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Linker, DueDateTest,
    ::testing::Values(
        DueCase{"EarliestOfTwoBatches", {"2024-05-17 09-07-03-001.tif", "2024-05-03 16-40-11-001.tif"}, "03052024", ""},
        DueCase{"NoDatedPageIsToday", {"scan.tif", "Invoice page.tif", "12345678"}, "10062024", ""},
        DueCase{"NoPagesIsToday", {}, "10062024", ""},
        DueCase{"OnlyDatedPageInTheFuture", {"notes.tif", "2031-01-02 08-00-00-001.tif"}, "02012031", ""},
        DueCase{"FirstDatedPageReplacesTodayWhateverItsDate",
                {"2030-07-01 00-00-00-001.tif", "2029-07-01 00-00-00-001.tif"}, "01072029", ""},
        DueCase{"MonthZeroHasNoDate", {"2024-00-05 10-00-00-001.tif"}, "10062024", ""},
        DueCase{"DayZeroHasNoDate", {"2024-05-00 10-00-00-001.tif", "2024-05-0x.tif"}, "10062024", ""},
        DueCase{"ThirtiethOfFebruaryInALeapYear", {"2024-02-30 10-00-00-001.tif"}, "01032024", ""},
        DueCase{"ThirtiethOfFebruary", {"2023-02-30 10-00-00-001.tif"}, "02032023", ""},
        DueCase{"ThirtyFirstOfApril", {"2024-04-31 10-00-00-001.tif"}, "01052024", ""},
        DueCase{"NineCharactersAreEnough", {"2024-05-3"}, "03052024", ""},
        DueCase{"EightCharactersAreNot", {"2024-05-"}, "10062024", ""},
        DueCase{"MonthThirteenIsImpossible", {"2024-05-01 x.tif", "2024-13-01 x.tif"}, "", "2024-13-01 x.tif"},
        DueCase{"DayThirtyTwoIsImpossible", {"2024-05-32 x.tif"}, "", "2024-05-32 x.tif"},
        DueCase{"YearBefore1900IsImpossible", {"1899-12-31 x.tif"}, "", "1899-12-31 x.tif"},
        DueCase{"NegativeFieldsAreImpossible", {"2024--5-01 x.tif"}, "", "2024--5-01 x.tif"},
        DueCase{"LeadingBlankShiftsTheFields", {" 2024-05-01.tif"}, "10062024", ""},
        DueCase{"ThreeDigitYearIsImpossible", {" 999-05-01.tif"}, "", " 999-05-01.tif"}),
    [](const ::testing::TestParamInfo<DueCase>& info) { return info.param.name; });

TEST(PageDateTest, ScannerFileNamesCarryTheirBatchDate)
{
    const auto date = ReadPageDate("2024-03-05 09-07-03-001.tif");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->year, 2024);
    EXPECT_EQ(date->month, 3);
    EXPECT_EQ(date->day, 5);
    // Eight characters stop before the day, so there is nothing to read as one.
    EXPECT_FALSE(ReadPageDate("2024-03-"));
    EXPECT_FALSE(ReadPageDate("page 0001.tif"));
}

TEST(PageDateTest, DueDateIsDayMonthAndFourDigitYear)
{
    EXPECT_EQ(FormatDueDate(MakeLocalTime(2024, 5, 3, 0)), "03052024");
    EXPECT_EQ(FormatDueDate(MakeLocalTime(1999, 12, 31, 23)), "31121999");
}

TEST(PageDateTest, MidnightThatDaylightSavingSkipsStillGivesItsDay)
{
    // In Chile the clocks went from 24:00 on 7 September 2024 to 01:00 on the 8th.
    ZoneScope zone("America/Santiago");
    // 00:00 on the 8th does not exist in this zone. A result that slid back an hour would fall on
    // the 7th and give the wrong due date.
    const auto t = LocalMidnight({2024, 9, 8});
    ASSERT_TRUE(t);
    EXPECT_EQ(FormatDueDate(*t), "08092024");
    // The skipped midnight must also still compare as earlier than the 9th.
    EXPECT_EQ(ComputeDueDate({"2024-09-08 10-00-00-001.tif", "2024-09-09 10-00-00-001.tif"},
                             MakeLocalTime(2024, 9, 20, 12)).dueDate,
              "08092024");
}

TEST(PageDateTest, ImpossibleDateMessageNamesThePage)
{
    const std::string text = ImpossibleDateMessage("2024-13-01 x.tif");
    // Only the page name is checked, so the wording around it can change freely.
    EXPECT_NE(text.find("2024-13-01 x.tif"), std::string::npos);
}
