#pragma once

#include <ctime>
#include <functional>
#include <string>

// Appends "dd/mm/yyyy - hh:mm:ss - message" and CR LF to Scanner.Log in the program folder.
// A line that cannot be written (no access, another writer holding the file) is dropped.
void WriteLog(std::string message);

// Tests fix the time; an empty clock restores the real one.
void SetLogClock(std::function<std::time_t()> clock);

// The line as WriteLog writes it, for one local time.
std::string FormatLogLine(const std::tm& local, const std::string& message);
