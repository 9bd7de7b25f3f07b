#pragma once

#include <ctime>

// A calendar time as the tests write it (month 1-12), and the same as a local time_t.
std::tm MakeTm(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
std::time_t MakeLocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
