/*
 * Compares GetTickCount with the boot clock and with a clock supplied by the test.
 */
#include "TickCount.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(TickCount, IsTheBootClockInMillisecondsCutTo32Bits)
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint32_t expected = static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
    // Unsigned subtraction stays right even if the 32-bit count wraps between the two readings.
    EXPECT_LE(GetTickCount() - expected, 1000u);
}

TEST(TickCount, TestsPutTheirOwnClockInItsPlace)
{
    SetTickCountSource([] { return 0xFFFFFF9Du; });
    EXPECT_EQ(static_cast<int32_t>(GetTickCount()), -99);
    // An empty source brings the real clock back for later tests.
    SetTickCountSource({});
    EXPECT_NE(GetTickCount(), 0xFFFFFF9Du);
}
