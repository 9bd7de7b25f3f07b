/*
 * Checks the string functions behind a pane's caption: a path is cut down to its file name, blanks
 * are put in front according to the width, and leading blanks are stripped again. The width is
 * passed as a plain number, so these tests need no window.
 */
#include "panes/PaneCaption.h"

#include <gtest/gtest.h>

TEST(PaneCaption, FileNameWithoutItsExtension)
{
    struct Case {
        std::string path;
        std::string caption;
    };
    const Case cases[] = {
        {"Scanned Documents/Unprocessed/42-Green/2014-03-05 14-07-09-001.tif", "2014-03-05 14-07-09-001"},
        {"2014-03-05 14-07-09-001.tif", "2014-03-05 14-07-09-001"},
        {"/a/b/x.tif", "x"},
        {"/a/b/.tif", ""},  // four characters or fewer: nothing left
        {"/a/b/tif", ""},
        {"/a/b/ab.tif", "ab"},
        {"/a/b/", ""},
        {"", ""},
        {"/a/b/page.tiff", "page."},  // always four characters, whatever the extension
        {"/a/b/caf\xE9 & co.tif", "caf\xE9 & co"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionFromPath(c.path), c.caption) << c.path;
}

TEST(PaneCaption, OneBlankPerThirteenPixelsBeyondEightHundred)
{
    struct Case {
        int width;
        int blanks;
    };
    // The excess over 800 is divided by 13 and rounded up: 813 is 13 over and gives 1, 814 starts
    // the next step and gives 2, 1200 is 400 over and gives 31.
    const Case cases[] = {{0, 0}, {799, 0}, {800, 0}, {801, 1}, {813, 1}, {814, 2}, {826, 2}, {827, 3}, {1200, 31}};
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionBlankCount(c.width), c.blanks) << c.width;
        EXPECT_EQ(PadCaption("x", c.width), std::string(size_t(c.blanks), ' ') + "x");
    }
}

TEST(PaneCaption, StripsOnlyLeadingBlanks)
{
    EXPECT_EQ(StripLeadingBlanks("   page 1 "), "page 1 ");
    EXPECT_EQ(StripLeadingBlanks("\tpage"), "\tpage");
    EXPECT_EQ(StripLeadingBlanks("    "), "");
    EXPECT_EQ(StripLeadingBlanks(""), "");
}
