/*
 * Gives the database tests a known starting point and reads back what they logged. SetUp fixes the
 * log clock and clears the static database state, the faults and the shared application object;
 * TearDown undoes what would outlive the test. The Use helpers place a file under Data and then
 * point the application at it, which has to happen before the first connect. LogMessages checks
 * and strips the time stamp, so tests compare bare messages.
 */
#include "DatabaseTest.h"

#include "suppliers/CBase_ADO.h"
#include "DbFaults.h"
#include "app/Log.h"
#include "SqliteFile.h"

#include <QFile>

namespace {
constexpr std::time_t kFixedTime = 1710495005;   // 15 March 2024

// Formats an empty message and cuts off its CR LF, which leaves just the stamp. It is built in
// local time, so the tests hold in any time zone.
std::string StampPrefix()
{
    std::tm local {};
    localtime_r(&kFixedTime, &local);
    const std::string line = FormatLogLine(local, "");
    return line.substr(0, line.size() - 2);
}
}

void DatabaseTest::SetUp()
{
    SetLogClock([] { return kFixedTime; });
    // The connection lives in static members, so one left by an earlier test would otherwise be
    // reused.
    CBase_ADO::Shutdown();
    ClearDbFaults();
    m_app.m_bAccountsMode = false;
    m_app.m_bSimplex = false;
    m_app.m_nScanning = 300;
    m_app.m_strDbPath.clear();
    m_app.m_suppliers.clear();
    m_folder.MakeFolder("Data");
}

void DatabaseTest::TearDown()
{
    CBase_ADO::Shutdown();
    ClearDbFaults();
    SetLogClock({});
}

void DatabaseTest::UseDbPath(const std::string& relative)
{
    m_app.m_strDbPath = relative;
}

void DatabaseTest::UseFixture(const std::string& fixture, const std::string& name)
{
    const QString target = QString::fromStdString(m_folder.PathOf("Data/" + name));
    // A failed ASSERT leaves only this helper: the path is not set, but the calling test carries
    // on.
    ASSERT_TRUE(QFile::copy(QString(FIXTURES_DIR) + "/" + QString::fromStdString(fixture), target));
    // The copy takes over the permissions of its source, which may be read-only.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    UseDbPath("Data/" + name);
}

void DatabaseTest::UseSqlite(const std::string& sql, const std::string& name)
{
    MakeSqliteFile(m_folder.PathOf("Data/" + name), sql);
    UseDbPath("Data/" + name);
}

void DatabaseTest::WriteSettings(const std::string& content) const
{
    m_folder.WriteFile("Scanner_Settings.vkn", content);
}

std::string DatabaseTest::DataPath(const std::string& name) const
{
    return m_folder.PathOf("Data/" + name);
}

std::vector<std::string> DatabaseTest::LogMessages() const
{
    const std::string prefix = StampPrefix();
    const std::string content = m_folder.ReadFile("Scanner.Log");
    std::vector<std::string> messages;
    size_t start = 0;
    while (start < content.size()) {
        const size_t end = content.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        const std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        // A line shorter than the stamp would make substr throw, so the start is capped at the
        // line's length.
        messages.push_back(line.substr(std::min(prefix.size(), line.size())));
        // Without this break, npos plus 2 would wrap to 1 and the loop would read the log again.
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return messages;
}

std::vector<std::string> ConnectLines()
{
    return {"CBase_ADO::Init", "CBase_ADO::Connect", "m_pConn.CreateInstance( __uuidof(Connection) )",
            "m_pConn->Open", "CBase_ADO::CreateInstance"};
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
