// A test program for the harness's own tests, which choose its tests with a filter; the suite's
// ctest never runs it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {
// Fails the process after main has returned, as a faulty static's destructor would.
struct AbortsWhenDestroyed {
    ~AbortsWhenDestroyed() { std::abort(); }
};

#ifdef FARM_SANITIZED
// Breaks a rule of the language after main has returned, which only the sanitizer sees.
struct OverflowsWhenDestroyed {
    ~OverflowsWhenDestroyed()
    {
        volatile int largest = INT_MAX;
        volatile int sum = largest + 1;
        (void)sum;
    }
};
#endif
}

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

TEST(Probe, SkipsThenAbortsAtExit)
{
    static AbortsWhenDestroyed abortsAtExit;
    GTEST_SKIP() << "skips, then aborts at exit";
}

TEST(Probe, SkipsThenExitsWith3)
{
    std::atexit([] { std::_Exit(3); });
    GTEST_SKIP() << "skips, then exits with 3";
}

#ifdef FARM_SANITIZED
TEST(Probe, SkipsThenOverflowsAtExit)
{
    static OverflowsWhenDestroyed overflowsAtExit;
    GTEST_SKIP() << "skips, then overflows at exit";
}
#endif
