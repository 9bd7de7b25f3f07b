// A test program for the harness's own tests, which choose its tests with a filter; ctest
// never runs it.
#include <gtest/gtest.h>

TEST(Probe, Skips)
{
    GTEST_SKIP() << "nothing to test here,\nsaid on two lines";
}

TEST(Probe, Passes)
{
    SUCCEED();
}

TEST(Probe, Fails)
{
    ADD_FAILURE() << "fails on purpose";
}

TEST(Probe, FailsThenSkips)
{
    ADD_FAILURE() << "fails on purpose";
    GTEST_SKIP() << "skips too late";
}
