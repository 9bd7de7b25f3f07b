/*
 * Pins the checksum line of a settings file: the signed sum of its bytes, printed as eight
 * characters and a CRLF.
 */
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

TEST(SettingsChecksum, AddsEveryByteAsASignedByte)
{
    // The byte E9 is 233 unsigned, so as a signed byte it counts 233 - 256 = -23.
    const struct {
        std::string bytes;
        int32_t sum;
    } cases[] = {
        {"", 0},
        {"abc\r\n", 317},
        {"\xE9", -23},
        {"\x7F\x80", 127 - 128},
        {"\r\n\r\nA\r\n\r\n0\r\n\r\n5\r\n\r\n", 350},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsChecksum(c.bytes), c.sum) << c.bytes;
}

TEST(SettingsChecksum, TheLineIsEightCharactersWithTheSignCountedAndCRLF)
{
    EXPECT_EQ(ChecksumLine("\r\n\r\nA\r\n\r\n0\r\n\r\n5\r\n\r\n"), "00000350\r\n");
    EXPECT_EQ(ChecksumLine("\xE9"), "-0000023\r\n");
    EXPECT_EQ(ChecksumLine(""), "00000000\r\n");
    EXPECT_EQ(ChecksumLine("\xE9").size(), kChecksumLineSize);
}
