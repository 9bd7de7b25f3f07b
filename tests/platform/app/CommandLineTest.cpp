/*
 * Checks how main's arguments become one text: the program name is dropped, blanks inside an
 * argument get no quotes, and UTF-8 C3 A9 becomes the single byte E9.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLineText, JoinsTheArgumentsAfterTheProgramNameWithBlanks)
{
    char program[] = "prog", a[] = "-pre-update", b[] = "x y", c[] = "\xC3\xA9";
    char* none[] = {program, nullptr};
    char* one[] = {program, a, nullptr};
    char* three[] = {program, a, b, c, nullptr};
    EXPECT_EQ(CommandLineText(1, none), "");
    EXPECT_EQ(CommandLineText(2, one), "-pre-update");
    EXPECT_EQ(CommandLineText(4, three), "-pre-update x y \xE9");
}
