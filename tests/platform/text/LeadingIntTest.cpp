/*
 * Checks the reading of a leading integer: 0 without digits, and the nearest 32-bit limit when the
 * number is too large.
 */
#include "LeadingInt.h"

#include <gtest/gtest.h>

TEST(ReadLeadingInt, ReadsLikeAtoiAndSaturatesAt32Bits)
{
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int.
    struct {
        const char* text;
        int value;
    } cases[] = {{"2024", 2024}, {"17 0", 17}, {"  +12x", 12}, {"\t-7", -7}, {"x1", 0}, {"", 0}, {"+", 0},
                 {"0042", 42}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
                 {"-0000023\r\n", -23}, {"2147483648", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadLeadingInt(c.text), c.value) << '"' << c.text << '"';
}
