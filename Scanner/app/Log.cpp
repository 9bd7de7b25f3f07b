/*
 * Writes one log line per call, opening and closing the file each time so that no handle is held
 * between lines. Failures are not reported to the caller.
 */
#include "app/Log.h"

#include "Cp1252.h"
#include "ExeDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace {
// Built on first use, so logging works even from another file's static constructor.
std::function<std::time_t()>& Clock()
{
    static std::function<std::time_t()> clock;
    return clock;
}
}

void SetLogClock(std::function<std::time_t()> clock)
{
    Clock() = std::move(clock);
}

std::string FormatLogLine(const std::tm& local, const std::string& message)
{
    char stamp[64];
    // tm counts months from 0 and years from 1900: month 2 and year 124 print as 03 and 2024.
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%d - %02d:%02d:%02d - ", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp + message + "\r\n";
}

void WriteLog(std::string message)
{
    const std::time_t now = Clock() ? Clock()() : std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    const std::string line = FormatLogLine(local, message);

    const std::string path = ToFsName(GetExeDir() + "/Scanner.Log");
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // Exclusive, as the file was on Windows: a line whose lock is taken is lost.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The lock is given up when the descriptor is closed below.
        const ssize_t written = write(fd, line.data(), line.size());
        (void)written;
    }
    close(fd);
}
