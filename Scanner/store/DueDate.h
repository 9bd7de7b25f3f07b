#pragma once

#include "LeadingInt.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The due date an invoice gets before it is committed: the earliest date among its linked pages'
// file names, or today when none has one, as DDMMYYYY.

struct PageDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The date a page's file name carries in its batch time-stamp: year from characters 1-4, month
// from 6-7, day from 9-12, each read as the C library's atoi reads (leading blanks, a sign, the
// digits that follow; 0 when none). Names of 8 characters or fewer, and names giving a 0 in any
// field, have no date.
std::optional<PageDate> ReadPageDate(const std::string& fileName);

// Local midnight of date; a day past its month's end runs on into the next month (30 February is
// 1 or 2 March). None for a year before 1900, a month outside 1-12 or a day outside 1-31, or a
// date the calendar cannot hold.
std::optional<std::time_t> LocalMidnight(const PageDate& date);

// "%02d%02d%d" of the local day, month and year of t: 3 May 2024 gives "03052024".
std::string FormatDueDate(std::time_t t);

struct DueDateResult {
    std::string dueDate;          // empty when a page's date is impossible
    std::string impossibleName;   // the first page name whose date is impossible
};

// The due date of the pages with these file names: the earliest page date, else the day of now.
DueDateResult ComputeDueDate(const std::vector<std::string>& fileNames, std::time_t now);

// The message that abandons a pre-commit over a page whose name holds an impossible date.
std::string ImpossibleDateMessage(const std::string& fileName);
