/*
 * Fills a std::tm from plain calendar numbers and converts it through mktime.
 */
#include "LocalTime.h"

std::tm MakeTm(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies.
    t.tm_isdst = -1;
    return t;
}

std::time_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t = MakeTm(year, month, day, hour, minute, second);
    return std::mktime(&t);
}
