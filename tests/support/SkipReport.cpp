/*
 * Gathers a line for each skipped test as it ends and writes the lines out when Print is called.
 */
#include "SkipReport.h"

namespace {
// The message of the test's skip, on one line so that a log can be searched line by line.
std::string SkipReason(const ::testing::TestResult& result)
{
    std::string reason;
    // A test can record several skips; their messages are joined with nothing between them.
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.skipped())
            reason += part.message();
    }
    for (char& c : reason) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return reason.empty() ? "no reason given" : reason;
}
}

void SkipReport::OnTestEnd(const ::testing::TestInfo& info)
{
    if (info.result()->Skipped())
        m_lines.push_back(std::string(FARM_SKIP_LINE " ") + info.test_suite_name() + "." + info.name() + ": " +
                          SkipReason(*info.result()));
}

bool SkipReport::SkippedRun(int runResult, const ::testing::UnitTest& unitTest)
{
    // One passed test among the skipped ones makes this false, and so does a run without tests,
    // whose skipped count is 0.
    return runResult == 0 && unitTest.successful_test_count() == 0 && unitTest.skipped_test_count() > 0;
}

void SkipReport::Print(std::ostream& out) const
{
    for (const std::string& line : m_lines)
        out << line << '\n';
    out.flush();
}
