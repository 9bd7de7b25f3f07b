#include "Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteSurvivesTheRoundTripThroughUtf8AndQString)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(QStringToCp1252(Cp1252ToQString(all)), all);
}

TEST(Cp1252, MapsTheHighRangeAndTheUndefinedBytes)
{
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\u20ac");
    EXPECT_EQ(Cp1252ToUtf8("\x9f"), "\u0178");
    EXPECT_EQ(Cp1252ToUtf8("Cr\xe8me"), "Cr\u00e8me");
    // The five undefined bytes become the C1 code points of the same value.
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(Cp1252ToCodePoint(b), b);
}

TEST(Cp1252, WhatTheCodePageCannotHoldBecomesAQuestionMark)
{
    EXPECT_EQ(Utf8ToCp1252("Cr\u00e8me"), "Cr\xe8me");
    EXPECT_EQ(Utf8ToCp1252("\u20ac5"), "\x80" "5");
    EXPECT_EQ(Utf8ToCp1252("\u0416x"), "?x");        // Cyrillic
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x90\x84"), "?");  // one code point outside the BMP
    EXPECT_EQ(Utf8ToCp1252("a\xffz"), "a?z");          // not UTF-8 at all
    EXPECT_EQ(Utf8ToCp1252("\xc3"), "?");              // cut sequence
    EXPECT_EQ(QStringToCp1252(QString::fromUtf8("\u4e2d")), "?");
}

TEST(Cp1252, TrimsCLocaleWhiteSpaceOnly)
{
    EXPECT_EQ(TrimWhite(" \t\n\v\f\rFarm A \r\n"), "Farm A");
    EXPECT_EQ(TrimWhite("\xa0x\xa0"), "\xa0x\xa0");  // no-break space is not white space
    EXPECT_EQ(TrimWhite("   "), "");
    EXPECT_EQ(TrimLeftWhite("  a b "), "a b ");
}

TEST(Cp1252, UpperCasesByTheCodePage)
{
    EXPECT_EQ(UpperCp1252("manufacturer"), "MANUFACTURER");
    EXPECT_EQ(UpperCp1252("cr\xe8me \x9a\x9c\x9e\xff \xf7\xdf"), "CR\xc8ME \x8a\x8c\x8e\x9f \xf7\xdf");
    EXPECT_EQ(UpperCp1252("a1_-z"), "A1_-Z");
}
