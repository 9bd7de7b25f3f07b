/*
 * Pins down how error codes become texts and how ODBC SQL states become error codes. A description
 * given with an error stays separate from the system message, which depends on the code alone.
 */
#include "ComError.h"
#include "OdbcDiagnostics.h"

#include <gtest/gtest.h>

namespace {
struct MessageCase {
    uint32_t hr;
    const char* message;
};

TEST(ComError, SystemMessagesAreComposedAsComDoes)
{
    // Codes from 0x80040200 to 0x8004FFFF without a text of their own are numbered from the start
    // of that range: 0x80040E37 - 0x80040200 = 0xC37 = 3127. The neighbours 0x800401FF and
    // 0x80050000 check both edges, and 0x1 shows that the hex number is not padded.
    const MessageCase cases[] = {
        {0x80004005u, "Unspecified error"},
        {0x80004003u, "Invalid pointer"},
        {0x80040154u, "Class not registered"},
        {0x8007000Eu, "Not enough storage is available to complete this operation."},
        {0x80040200u, "IDispatch error #0"},
        {0x80040E37u, "IDispatch error #3127"},
        {0x80040E14u, "IDispatch error #3092"},
        {0x8004FFFFu, "IDispatch error #65023"},
        {0x800401FFu, "Unknown error 0x800401FF"},
        {0x80050000u, "Unknown error 0x80050000"},
        {0x800A0E7Du, "Unknown error 0x800A0E7D"},
        {0x00000001u, "Unknown error 0x1"},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(SystemMessageFor(static_cast<HRESULT>(c.hr)), c.message) << std::hex << c.hr;
}

TEST(ComError, ErrorInformationIsPresentOnlyWhenADescriptionWasGiven)
{
    const ComError bare(E_POINTER);
    EXPECT_FALSE(bare.HasErrorInfo());
    EXPECT_EQ(bare.Description(), "");
    EXPECT_EQ(bare.ErrorMessage(), "Invalid pointer");
    EXPECT_EQ(bare.Error(), static_cast<HRESULT>(0x80004003));

    const ComError described(DB_E_NOTABLE, "no table");
    EXPECT_TRUE(described.HasErrorInfo());
    EXPECT_EQ(described.Description(), "no table");
    EXPECT_EQ(described.ErrorMessage(), "IDispatch error #3127");
}

TEST(ComError, SqlStatesMapToTheProvidersCodes)
{
    EXPECT_EQ(HresultForSqlState("42S02"), static_cast<HRESULT>(0x80040E37));
    EXPECT_EQ(HresultForSqlState("42S22"), static_cast<HRESULT>(0x80040E10));
    EXPECT_EQ(HresultForSqlState("42000"), static_cast<HRESULT>(0x80040E14));
    // A general state and an empty one both fall back to E_FAIL.
    EXPECT_EQ(HresultForSqlState("HY000"), E_FAIL);
    EXPECT_EQ(HresultForSqlState(""), E_FAIL);
}

TEST(ComError, DescriptionsLoseTrailingLineEndsOnly)
{
    EXPECT_EQ(WithoutLineEnds("Couldn't parse SQL\n"), "Couldn't parse SQL");
    // The inner line end stays; only the run at the end is cut.
    EXPECT_EQ(WithoutLineEnds("a\r\nb\r\n\r\n"), "a\r\nb");
    EXPECT_EQ(WithoutLineEnds("\n"), "");
}
}
