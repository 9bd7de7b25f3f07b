/*
 * Answers from a replacement source when one is set, otherwise from the system's boot-time clock,
 * reduced to whole milliseconds.
 */
#include "TickCount.h"

#include <ctime>

namespace {
std::function<uint32_t()>& Source()
{
    static std::function<uint32_t()> source;
    return source;
}
}

uint32_t GetTickCount()
{
    if (Source())
        return Source()();
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
    // The count wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(ms);
}

void SetTickCountSource(std::function<uint32_t()> source)
{
    Source() = std::move(source);
}
