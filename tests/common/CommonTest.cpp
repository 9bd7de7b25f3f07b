/*
 * Checks the helper that cuts a text in two at its first separator, in its std::string and QString
 * forms, and the functions that tell the running program's folder. The folder tests share one
 * process-wide override: a path replaces the detected folder and an empty string brings it back. A
 * test that sets it must clear it at the end, or later tests in the same process see the wrong
 * folder.
 */
#include "Cp1252.h"
#include "ExeDir.h"
#include "SplitAt.h"

#include <gtest/gtest.h>

#include <unistd.h>

struct SplitCase {
    std::string text;
    char sep;
    std::string left;
    std::string right;
};

TEST(SplitAt, CutsAtTheFirstSeparatorOnly)
{
    // "LINK_NEXT" and a text ending in its separator both give an empty right half, so the halves
    // alone don't tell whether a separator was there.
    const SplitCase cases[] = {
        {"SET_SUPPLIER:42", ':', "SET_SUPPLIER", "42"},
        {"LINK_NEXT", ':', "LINK_NEXT", ""},
        {"A=B=C", '=', "A", "B=C"},
        {"=x", '=', "", "x"},
        {"", ':', "", ""},
        {"x:", ':', "x", ""},
        {"42,INV 1001", ',', "42", "INV 1001"},
    };
    for (const SplitCase& c : cases) {
        // Starting from "stale" shows that both halves are written even when the expected result
        // is empty.
        std::string left = "stale", right = "stale";
        SplitAt(c.text, c.sep, left, right);
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }
}

TEST(ExeDir, CutsAtTheLastSlash)
{
    EXPECT_EQ(ExeDirOf("/opt/office/Scanner"), "/opt/office");
    EXPECT_EQ(ExeDirOf("/Scanner"), "");
    // A path without a slash comes back whole, not as an empty folder.
    EXPECT_EQ(ExeDirOf("Scanner"), "Scanner");
}

TEST(ExeDir, IsTheRunningProgramsFolderUnlessOverridden)
{
    char self[4096] = {};
    // readlink adds no terminating zero; the zeroed array and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The program's text is cp1252; the file system's names are UTF-8.
    const std::string exe = FromFsName(self);
    EXPECT_EQ(GetExeDir(), exe.substr(0, exe.rfind('/')));
    EXPECT_EQ(GetExeDirFsName(), std::string(self).substr(0, std::string(self).rfind('/')));

    SetExeDirOverride("/tmp/elsewhere");
    EXPECT_EQ(GetExeDir(), "/tmp/elsewhere");
    SetExeDirOverride({});
    EXPECT_EQ(GetExeDir(), exe.substr(0, exe.rfind('/')));
}

TEST(SplitAt, TheWideFormCutsTheSameWay)
{
    const SplitCase cases[] = {
        {"SET_SUPPLIER:42", ':', "SET_SUPPLIER", "42"}, {"LINK_NEXT", ':', "LINK_NEXT", ""},
        {"A=B=C", '=', "A", "B=C"},                     {"=x", '=', "", "x"},
        {"", ':', "", ""},                              {"a\nb\nc", '\n', "a", "b\nc"},
    };
    for (const SplitCase& c : cases) {
        QString left = QStringLiteral("stale"), right = QStringLiteral("stale");
        SplitAt(QString::fromStdString(c.text), QLatin1Char(c.sep), left, right);
        EXPECT_EQ(left.toStdString(), c.left) << c.text;
        EXPECT_EQ(right.toStdString(), c.right) << c.text;
    }
}

TEST(ExeDir, TheFileSystemNameKeepsWhatTheCodePageCannotWrite)
{
    struct Case {
        std::string fsName;
        std::string cp1252;
    };
    // The two UTF-8 bytes of ü become the single byte FC and the three of the euro sign become 80.
    // The four Cyrillic letters have no cp1252 code, so each turns into a question mark.
    const Case cases[] = {
        {"/tmp/B\xC3\xBCro", "/tmp/B\xFCro"},                                       // Büro
        {"/tmp/\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80", "/tmp/????"},                     // Загр
        {"/tmp/Ferm\xC3\xA9 \xE2\x82\xAC", "/tmp/Ferm\xE9 \x80"},                    // Fermé €
    };
    for (const Case& c : cases) {
        SetExeDirOverride(c.fsName);
        EXPECT_EQ(GetExeDirFsName(), c.fsName);
        EXPECT_EQ(GetExeDir(), c.cp1252) << c.fsName;
    }
    SetExeDirOverride({});
}
