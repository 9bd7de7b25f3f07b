/*
 * Checks how archive entry names are judged. safeRelative turns a name into a relative path with
 * forward slashes or refuses it with an empty optional, and NamesTheFolderItself accepts spellings
 * of the current folder. A table of names and expected results drives the first, one run per row;
 * plain loops do the rest.
 */
#include "SafeRelative.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* name;
    const char* expected;  // nullptr: refused
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

class SafeRelativeTest : public ::testing::TestWithParam<Case> {};
}

TEST_P(SafeRelativeTest, RefusesWhatWouldLeaveTheFolder)
{
    const Case& c = GetParam();
    const std::optional<std::string> result = safeRelative(c.name);
    if (c.expected) {
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(*result, c.expected);
    } else {
        EXPECT_FALSE(result.has_value()) << c.name << " -> " << result.value_or("");
    }
}

// A segment of exactly two dots refuses the name even where the path would stay inside, as in a/..
// and a\..\b, while dots within a longer segment, as in a..b, are kept.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeRelativeTest,
    ::testing::Values(Case{"Load.bat", "Load.bat"}, Case{"data\\herd\\Cows.dat", "data/herd/Cows.dat"},
                      Case{"pkg/", "pkg"}, Case{"./a//b", "a/b"}, Case{"a..b/..c", "a..b/..c"},
                      Case{"", nullptr}, Case{".", nullptr}, Case{"/abs", nullptr}, Case{"\\abs", nullptr},
                      Case{"C:\\x", nullptr}, Case{"c:x", nullptr}, Case{"..", nullptr},
                      Case{"../evil", nullptr}, Case{"..\\x.zip", nullptr}, Case{"a/../../x", nullptr},
                      Case{"a/..", nullptr}, Case{"a\\..\\b", nullptr}));

// The file system ends a name at its first NUL, so a name holding one is refused whole.
TEST(SafeRelativeNulTest, NameHoldingANulIsRefused)
{
    // The lengths are given because a view made from a bare literal ends at its first NUL:
    // "data/\0/x.dat" would shrink from 12 bytes to 5.
    for (const std::string_view name : {std::string_view("Vantry.Vkn\0.txt", 15), std::string_view("Remote_Vantry\0", 14),
                                        std::string_view("data/\0/x.dat", 12), std::string_view("\0", 1)})
        EXPECT_FALSE(safeRelative(name).has_value()) << name.size();
}

TEST(NamesTheFolderItselfTest, OnlyDotsAndSlashesThatStayInTheFolder)
{
    for (const char* name : {"./", ".", ".\\", "./.", ".//"})
        EXPECT_TRUE(NamesTheFolderItself(name)) << name;
    for (const char* name : {"", "/", "\\", "../", "..", "./../", "a/", "./a", "C:"})
        EXPECT_FALSE(NamesTheFolderItself(name)) << name;
}
