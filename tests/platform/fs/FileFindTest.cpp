/*
 * Checks folder listing, wildcard matching and name order against the behaviour of Windows. The
 * fixture lays out folders and files whose names fall close together, such as 42-Old and 420-X, so
 * that a loose pattern or a plain byte sort would give a different list. The listing tests go
 * through FindFiles and FindFirstDirectory, while the last ones call the matcher and the
 * comparison directly.
 */
#include "FileFind.h"
#include "WildcardMatch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A trailing slash marks folders, so one comparison of lists covers names, order and kind.
std::vector<std::string> Names(const std::vector<FoundFile>& found)
{
    std::vector<std::string> names;
    for (const FoundFile& f : found)
        names.push_back(f.name + (f.isDirectory ? "/" : ""));
    return names;
}

// Entries created in shuffled order: Linux lists them in no particular order.
class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The folder d.tif matches *.tif just as a file does, which tells a search for folders
        // from a search for everything.
        for (const char* folder : {"420-X", "d.tif", "42-Old", "-1-Zelvo Accounts", "42-new"})
            mkdir(PathOf(folder).c_str(), 0777);
        for (const char* file : {"x.tiff", "X.TIF", "a.b.tif"})
            std::ofstream(PathOf(file)) << "page";
    }
    std::string Folder() const { return m_dir.path().toStdString(); }
    std::string PathOf(const std::string& name) const { return Folder() + "/" + name; }

    QTemporaryDir m_dir;
};
}

TEST_F(FindFilesTest, ListsEverythingInNtfsOrder)
{
    // The hyphen (0x2D) sorts before digits, which puts 42-Old ahead of 420-X. Letters compare in
    // upper case, so 42-new precedes 42-Old, and X.TIF precedes x.tiff as the shorter of two names
    // that start alike.
    EXPECT_EQ(Names(FindFiles(Folder(), "*.*")),
              (std::vector<std::string> {"-1-Zelvo Accounts/", "42-new/", "42-Old/", "420-X/", "a.b.tif", "d.tif/",
                                         "X.TIF", "x.tiff"}));
}

TEST_F(FindFilesTest, EachCallerGetsItsMatchesAndFirstPick)
{
    EXPECT_EQ(Names(FindFiles(Folder(), "*.tif")), (std::vector<std::string> {"a.b.tif", "d.tif/", "X.TIF"}));
    EXPECT_EQ(Names(FindFiles(Folder(), "42-*")), (std::vector<std::string> {"42-new/", "42-Old/"}));
    EXPECT_EQ(FindFirstDirectory(Folder(), "42-*"), "42-new");
    EXPECT_EQ(FindFirstDirectory(Folder(), "-1-*"), "-1-Zelvo Accounts");
    EXPECT_EQ(FindFirstDirectory(Folder(), "7-*"), "");
    // The file a.b.tif comes first in order but is passed over, as it is not a folder.
    EXPECT_EQ(FindFirstDirectory(Folder(), "*.tif"), "d.tif");
}

// A store kept on another disk: "is a folder" follows the link; deleting needs to know it is one.
TEST_F(FindFilesTest, LinksAreFollowedToSeeWhetherTheyReachAFolder)
{
    ASSERT_EQ(symlink(PathOf("42-Old").c_str(), PathOf("43-Link").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("x.tiff").c_str(), PathOf("44-File link").c_str()), 0);
    // The target does not exist: such a link is still listed, as a link and not as a folder.
    ASSERT_EQ(symlink(PathOf("gone").c_str(), PathOf("45-Dangling").c_str()), 0);
    struct Case {
        const char* pattern;
        const char* name;
        bool isDirectory;
        bool isLink;
    } cases[] = {
        {"42-O*", "42-Old", true, false},
        {"x.tiff", "x.tiff", false, false},
        {"43-*", "43-Link", true, true},
        {"44-*", "44-File link", false, true},
        {"45-*", "45-Dangling", false, true},
    };
    for (const Case& c : cases) {
        const std::vector<FoundFile> found = FindFiles(Folder(), c.pattern);
        ASSERT_EQ(found.size(), 1u) << c.pattern;
        EXPECT_EQ(found[0].name, c.name);
        EXPECT_EQ(found[0].isDirectory, c.isDirectory) << c.name;
        EXPECT_EQ(found[0].isLink, c.isLink) << c.name;
    }
    EXPECT_EQ(FindFirstDirectory(Folder(), "43-*"), "43-Link");
    EXPECT_EQ(FindFirstDirectory(Folder(), "44-*"), "");
}

TEST(FindFiles, AMissingFolderGivesNothing)
{
    EXPECT_TRUE(FindFiles("/nonexistent/folder", "*.*").empty());
}

TEST(WildcardMatch, MatchesAsWindowsDoes)
{
    // As on Windows, *.* takes names without a dot and abc.* takes plain abc, yet not abcd. A star
    // may stand for nothing, as with the name 42-, while a question mark takes one character. Case
    // is ignored for accented letters too: C8 and E8 are È and è in code page 1252.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.tif", "X.TIF", true},        {"*.tif", "a.b.tif", true},     {"*.tif", "x.tiff", false},
        {"*.tif", "tif", false},         {"*.*", "noext", true},         {"*.*", ".hidden", true},
        {"abc.*", "abc", true},          {"abc.*", "abc.d", true},       {"abc.*", "abcd", false},
        {"42-*", "42-Old", true},        {"42-*", "420-X", false},       {"42-*", "42-", true},
        {"-1-*", "-1-Zelvo Accounts", true}, {"?.tif", "a.tif", true},   {"?.tif", "ab.tif", false},
        {"2024-03-05 09-07-03-*.tif", "2024-03-05 09-07-03-012.TIF", true},
        {"2024-03-05 09-07-03-*.tif", "2024-03-05 09-07-04-001.tif", false},
        {"cr\xc8me*", "cr\xe8me.tif", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(WildcardMatch, NtfsOrderComparesUpperCaseThenBytes)
{
    EXPECT_TRUE(NtfsNameLess("a.tif", "B.tif"));
    // By bytes alone n (0x6E) would come after O (0x4F); in upper case N precedes O.
    EXPECT_TRUE(NtfsNameLess("42-new", "42-Old"));
    EXPECT_TRUE(NtfsNameLess("42-x", "420-x"));
    EXPECT_TRUE(NtfsNameLess("X.TIF", "x.tif"));  // equal when upper-cased: bytes decide
    EXPECT_FALSE(NtfsNameLess("x.tif", "X.TIF"));
    EXPECT_TRUE(NtfsNameLess("Z", "\xe9"));        // é upper-cases to É (0xC9), after Z
}
