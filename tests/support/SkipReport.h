#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Names the skipped tests of a run and why, for the test command to list after ctest: when the
// run passed and no test ran to the end, the output closes with a line per skipped test,
// FARM_SKIP_LINE, the test's name and the reason on one line. Nothing is said for a run in
// which a test failed, so a listed test is never one whose run went wrong.
class SkipReport : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override;

    // The lines, when the run's result and the unit test's counts make it a skipped run.
    void Print(int runResult, const ::testing::UnitTest& unitTest, std::ostream& out) const;

private:
    std::vector<std::string> m_lines;
};
