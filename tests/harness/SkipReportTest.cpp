// A test program names its skipped tests only when nothing in its run failed.
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct ProbeRun {
    const char* name;
    const char* filter;
    int exitCode;
    std::vector<std::string> skipped;  // what follows the report line's mark
};

void PrintTo(const ProbeRun& run, std::ostream* os)
{
    *os << run.name;
}

const ProbeRun kRuns[] = {
    {"OneSkippedTest", "Probe.Skips", 0, {"Probe.Skips: nothing to test here, said on two lines"}},
    {"SkippedBesideAPass", "Probe.Skips:Probe.Passes", 0, {}},
    {"SkippedBesideAFailure", "Probe.Skips:Probe.Fails", 1, {}},
    {"FailedBeforeItSkipped", "Probe.FailsThenSkips", 1, {}},
};

// The probe's output is shown only with its skip lines defused: in this program's output
// GoogleTest's skip line would make ctest count a failure of this test as a skip, and the
// report line would be listed by the test command.
const QByteArray kMark = QByteArrayLiteral(FARM_SKIP_LINE " ");
const QByteArray kGoogleTestSkip = QByteArrayLiteral("[  SKIPPED ]");

std::vector<std::string> SkippedTests(const QByteArray& output)
{
    std::vector<std::string> skipped;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(kMark))
            skipped.push_back(line.mid(kMark.size()).toStdString());
    }
    return skipped;
}

std::string Shown(QByteArray output)
{
    return output.replace(kMark, "<report line> ").replace(kGoogleTestSkip, "<skipped>").toStdString();
}

class SkipReportRun : public ::testing::TestWithParam<ProbeRun> {};
}

TEST_P(SkipReportRun, SaysSkippedOnlyForAPassingRun)
{
    const ProbeRun& run = GetParam();
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(SKIP_PROBE), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(run.filter)});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QByteArray output = probe.readAll();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), run.exitCode) << Shown(output);
    EXPECT_EQ(SkippedTests(output), run.skipped) << Shown(output);
}

INSTANTIATE_TEST_SUITE_P(Filters, SkipReportRun, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });
