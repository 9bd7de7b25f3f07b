#include "ScannerProcess.h"

#include "EndedProcess.h"
#include "ProcessSignals.h"

#include <QFile>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

using ::testing::ElementsAre;

namespace {
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The messages of a log whose every line has the "dd/mm/yyyy - hh:mm:ss - " stamp and CR LF.
std::vector<std::string> LogMessages(const std::string& log)
{
    static const std::regex line("(\\d{2}/\\d{2}/\\d{4} - \\d{2}:\\d{2}:\\d{2} - )([^\r\n]*)\r\n");
    std::vector<std::string> messages;
    size_t matched = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        if (static_cast<size_t>(it->position()) != matched)
            break;
        messages.push_back((*it)[2]);
        matched += static_cast<size_t>(it->length());
    }
    EXPECT_EQ(matched, log.size()) << "a line without its time stamp or CR LF";
    return messages;
}
}

// A program folder with an accented name, as a farm office may well call it; the Windows-style
// database path of an installed copy.
TEST_F(ScannerProcess, LoadsTheHostsDatabaseFromAnAccentedProgramFolder)
{
    const std::string folder = "B\xC3\xBCro Scanner";
    InstallInto(folder);
    m_folder.MakeFolder(folder + "/Data");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/suppliers.mdb"),
                            QString::fromStdString(m_folder.PathOf(folder + "/Data/suppliers.mdb"))));
    m_folder.WriteFile(folder + "/Scanner.Vkn", "Data\\suppliers.mdb");

    // The lock file comes once the supplier list has loaded, before any dialog.
    Start({QStringLiteral("-B"), QStringLiteral("-K:") + m_lock});
    ASSERT_TRUE(WaitForFile(m_lock));
    EXPECT_THAT(LogMessages(ReadBytes(m_folder.PathOf(folder + "/Scanner.Log"))),
                ElementsAre("CBase_ADO::Init", "CBase_ADO::Connect", "m_pConn.CreateInstance( __uuidof(Connection) )",
                            "m_pConn->Open", "CBase_ADO::CreateInstance", "Execute", "GetCount = 7",
                            "RowCount = 12"));
}

TEST_F(ScannerProcess, AMissingDatabaseFileIsLoggedWithItsPath)
{
    m_folder.WriteFile("Scanner.Vkn", "Data\\Farm.mdb");
    Start({});
    ASSERT_TRUE(AnswerBoxesUntilExit());
    EXPECT_THAT(LogMessages(m_folder.ReadFile("Scanner.Log")),
                ElementsAre("CBase_ADO::Init", "CBase_ADO::Connect", "m_pConn.CreateInstance( __uuidof(Connection) )",
                            "m_pConn->Open",
                            "Database Error - Could not find file '" + m_folder.PathOf("Data/Farm.mdb") + "'."));
}

TEST_F(ScannerProcess, AccountsModeWritesNoLog)
{
    Start({QStringLiteral("-A"), QStringLiteral("-K:") + m_lock});
    ASSERT_TRUE(WaitForFile(m_lock));
    EXPECT_FALSE(m_folder.Exists("Scanner.Log"));
}

// The libraries Scanner loads write to sockets (SANE's net backend, CUPS): a peer that has gone
// must not end the program.
TEST_F(ScannerProcess, IgnoresBrokenPipesFromStartUp)
{
    Start({QStringLiteral("-A"), QStringLiteral("-K:") + m_lock});
    ASSERT_TRUE(WaitForFile(m_lock));
    EXPECT_TRUE(ProcessIgnoresSignal(pid_t(m_process.processId()), SIGPIPE));
}

// A write killed before its rename (LastScanner.VKN as a batch starts) leaves a staged file
// beside the program: the next start removes it. A running program's own and a user's files stay.
TEST_F(ScannerProcess, TheStartRemovesTheTemporaryFilesOfKilledWrites)
{
    const pid_t gone = EndedProcessId();
    ASSERT_GT(gone, 0);
    const std::string leftover = ".staged-" + std::to_string(gone) + "-a1B2c3.part";
    const std::string live = ".staged-" + std::to_string(getpid()) + "-d4E5f6.part";
    for (const std::string& name : {leftover, live, std::string("notes.part")})
        m_folder.WriteFile(name, "MANUFACTURER=");
    Start({QStringLiteral("-A")});
    ASSERT_TRUE(AnswerBoxesUntilExit());
    EXPECT_FALSE(m_folder.Exists(leftover));
    EXPECT_TRUE(m_folder.Exists(live));
    EXPECT_TRUE(m_folder.Exists("notes.part"));
}
