#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Names the skipped tests of a run and why, for the test command's list of what ctest counted as
// skipped: a line per skipped test, FARM_SKIP_LINE, the test's name and the reason on one line.
class SkipReport : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override;

    // Whether a run is a skip: it passed, and every test it ran skipped. Only such a run may end
    // with FARM_SKIP_EXIT_CODE and print the lines, so a test of a failed run is never named.
    static bool SkippedRun(int runResult, const ::testing::UnitTest& unitTest);

    void Print(std::ostream& out) const;

private:
    std::vector<std::string> m_lines;
};
