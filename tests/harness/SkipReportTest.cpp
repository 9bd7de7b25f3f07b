// A skip is a test program's run that skipped and did nothing else wrong: only such a run ends
// with the skip exit code and names its skipped tests, ctest counts a skip by that code alone,
// and the test command lists what ctest counted.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
struct ProcessEnd {
    QProcess::ExitStatus status;
    int code;  // only for a normal exit
};

struct ProbeRun {
    const char* name;
    const char* filter;                          // the probe's tests, as GoogleTest's filter names them
    ProcessEnd end;                              // of the probe running them all in one process
    std::vector<std::string> reported;           // what follows the report line's mark
    std::map<std::string, std::string> verdicts; // ctest's, each test in a process of its own
    std::vector<std::string> listed;             // by the test command, as skipped
};

void PrintTo(const ProbeRun& run, std::ostream* os)
{
    *os << run.name;
}

constexpr ProcessEnd kSkipExit{QProcess::NormalExit, FARM_SKIP_EXIT_CODE};
constexpr ProcessEnd kPassExit{QProcess::NormalExit, 0};
constexpr ProcessEnd kFailExit{QProcess::NormalExit, 1};
constexpr ProcessEnd kExitWith3{QProcess::NormalExit, 3};
constexpr ProcessEnd kCrash{QProcess::CrashExit, 0};

// ctest's verdict on a test it counted as skipped by the exit code alone.
const std::string kSkipped = "skipped: SKIP_RETURN_CODE=" + std::to_string(FARM_SKIP_EXIT_CODE);
const std::string kSkipsLine = "Probe.Skips: nothing to test here, said on two lines";

const ProbeRun kRuns[] = {
    {"OneSkippedTest", "Probe.Skips", kSkipExit, {kSkipsLine}, {{"Probe.Skips", kSkipped}}, {kSkipsLine}},
    {"SkippedBesideAPass", "Probe.Skips:Probe.Passes", kPassExit, {},
     {{"Probe.Skips", kSkipped}, {"Probe.Passes", "passed"}}, {kSkipsLine}},
    {"SkippedBesideAFailure", "Probe.Skips:Probe.Fails", kFailExit, {},
     {{"Probe.Skips", kSkipped}, {"Probe.Fails", "failed"}}, {kSkipsLine}},
    {"FailedBeforeItSkipped", "Probe.FailsThenSkips", kFailExit, {}, {{"Probe.FailsThenSkips", "failed"}}, {}},
    // The report line is out before the process fails; ctest's verdict is what counts.
    {"SkippedThenAbortedAtExit", "Probe.SkipsThenAbortsAtExit", kCrash,
     {"Probe.SkipsThenAbortsAtExit: skips, then aborts at exit"}, {{"Probe.SkipsThenAbortsAtExit", "failed"}}, {}},
    {"SkippedThenExitedWith3", "Probe.SkipsThenExitsWith3", kExitWith3,
     {"Probe.SkipsThenExitsWith3: skips, then exits with 3"}, {{"Probe.SkipsThenExitsWith3", "failed"}}, {}},
#ifdef FARM_SANITIZED
    // A sanitizer's report at exit fails the run without any option in the environment.
    {"SkippedThenASanitizerReportAtExit", "Probe.SkipsThenOverflowsAtExit", kFailExit,
     {"Probe.SkipsThenOverflowsAtExit: skips, then overflows at exit"},
     {{"Probe.SkipsThenOverflowsAtExit", "failed"}}, {}},
#endif
};

const QByteArray kMark = QByteArrayLiteral(FARM_SKIP_LINE " ");

// The probe runs as a plain ctest would start it: no sanitizer options from whoever started us.
QProcessEnvironment ProbeEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("UBSAN_OPTIONS"));
    return environment;
}

std::vector<std::string> ReportedTests(const QByteArray& output)
{
    std::vector<std::string> reported;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(kMark))
            reported.push_back(line.mid(kMark.size()).toStdString());
    }
    return reported;
}

std::vector<std::string> Lines(const QByteArray& output)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    }
    return lines;
}

// A ctest run over the probe's tests the filter names, in a folder of its own.
class ProbeCTestRun {
public:
    explicit ProbeCTestRun(const char* filter)
    {
        QFile testFile(m_dir.filePath(QStringLiteral("CTestTestfile.cmake")));
        if (!testFile.open(QIODevice::WriteOnly)) {
            m_output = "cannot write " + testFile.fileName().toUtf8();
            return;
        }
        testFile.write("include([==[" SKIP_PROBE_TESTS "]==])\n");
        testFile.close();
        const QString names = QString::fromLatin1(filter).replace(QLatin1Char('.'), QLatin1String("\\."));
        m_output = Run(QStringLiteral(CTEST_EXE),
                       {QStringLiteral("-R"), QStringLiteral("^(%1)$").arg(names.split(QLatin1Char(':')).join('|')),
                        QStringLiteral("--output-junit"), Results()});
    }

    // ctest's verdict on each test it ran, from its JUnit file.
    std::map<std::string, std::string> Verdicts() const
    {
        std::map<std::string, std::string> verdicts;
        QFile file(Results());
        if (!file.open(QIODevice::ReadOnly))
            return verdicts;
        QXmlStreamReader xml(&file);
        std::string name;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("testcase")) {
                name = xml.attributes().value(QLatin1String("name")).toString().toStdString();
                const auto status = xml.attributes().value(QLatin1String("status"));
                verdicts[name] = status == QLatin1String("run")    ? "passed"
                                 : status == QLatin1String("fail") ? "failed"
                                                                   : "not run";
            } else if (xml.name() == QLatin1String("skipped")) {
                verdicts[name] = "skipped: " + xml.attributes().value(QLatin1String("message")).toString().toStdString();
            }
        }
        return verdicts;
    }

    // The test command's list of skipped tests for this run.
    QByteArray Listed() const
    {
        return Run(QStringLiteral(SKIPPED_TESTS_SCRIPT), {Results()});
    }

    const QByteArray& Output() const { return m_output; }

private:
    QString Results() const { return m_dir.filePath(QStringLiteral("results.xml")); }

    QByteArray Run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(ProbeEnvironment());
        process.setWorkingDirectory(m_dir.path());
        process.start(program, arguments);
        if (!process.waitForFinished(120000))
            return "did not end: " + program.toUtf8();
        return process.readAll();
    }

    QTemporaryDir m_dir;
    QByteArray m_output;
};

class SkipReportRun : public ::testing::TestWithParam<ProbeRun> {};
}

TEST_P(SkipReportRun, SaysSkippedOnlyForAPassingRun)
{
    const ProbeRun& run = GetParam();
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.setProcessEnvironment(ProbeEnvironment());
    probe.start(QStringLiteral(SKIP_PROBE), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(run.filter)});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QByteArray output = probe.readAll();
    EXPECT_EQ(probe.exitStatus(), run.end.status) << output.toStdString();
    if (run.end.status == QProcess::NormalExit) {
        EXPECT_EQ(probe.exitCode(), run.end.code) << output.toStdString();
    }
    EXPECT_EQ(ReportedTests(output), run.reported) << output.toStdString();
}

TEST_P(SkipReportRun, CountedAndListedAsSkippedOnlyForACleanSkip)
{
    const ProbeRun& run = GetParam();
    const ProbeCTestRun ctest(run.filter);
    EXPECT_EQ(ctest.Verdicts(), run.verdicts) << ctest.Output().toStdString();
    EXPECT_EQ(Lines(ctest.Listed()), run.listed) << ctest.Output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Filters, SkipReportRun, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });
