/*
 * Derives a due date from the dates at the front of page file names. ComputeDueDate passes each
 * name through ReadPageDate and LocalMidnight and formats the earliest result; undated names are
 * skipped, while an impossible date ends the run and hands back that name.
 */
#include "store/DueDate.h"

#include "Cp1252.h"

#include <cstdio>

std::optional<PageDate> ReadPageDate(const std::string& fileName)
{
    if (fileName.size() <= 8)
        return std::nullopt;
    // In "2024-03-05 09-07-03-001.tif" the day text is "05 0"; reading stops at the blank and
    // gives 5.
    const PageDate date{ReadLeadingInt(fileName.substr(0, 4)), ReadLeadingInt(fileName.substr(5, 2)),
                        ReadLeadingInt(fileName.substr(8, 4))};
    if (date.year == 0 || date.month == 0 || date.day == 0)
        return std::nullopt;
    return date;
}

std::optional<std::time_t> LocalMidnight(const PageDate& date)
{
    if (date.year < 1900 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
        return std::nullopt;
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    // Lets mktime decide on daylight saving; 0 would shift summer dates by an hour.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return t;
}

std::string FormatDueDate(std::time_t t)
{
    std::tm local{};
    // A failed conversion gives "00000".
    const bool converted = localtime_r(&t, &local) != nullptr;
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%d", converted ? local.tm_mday : 0, converted ? local.tm_mon + 1 : 0,
                  converted ? local.tm_year + 1900 : 0);
    return text;
}

DueDateResult ComputeDueDate(const std::vector<std::string>& fileNames, std::time_t now)
{
    std::time_t best = now;
    bool found = false;
    for (const std::string& name : fileNames) {
        const std::optional<PageDate> date = ReadPageDate(name);
        if (!date)
            continue;
        const std::optional<std::time_t> t = LocalMidnight(*date);
        if (!t)
            return {{}, name};
        // Without found, a page dated after now would lose to the starting value.
        if (!found || *t < best) {
            best = *t;
            found = true;
        }
    }
    return {FormatDueDate(best), {}};
}

std::string ImpossibleDateMessage(const std::string& fileName)
{
    return "The scan " + fileName + " is named with a date that does not exist. Cannot work out the due date.";
}
