#include "ProcessEndTrap.h"
#include "settings/TimeoutsFile.h"

#include "BoxRecorder.h"
#include "TempProgramFolder.h"

#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {
class TimeoutsFileTest : public ::testing::Test {
protected:
    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    ProcessEndTrap m_trap;
};
}

TEST(NormaliseConfigText, TrimsLinesAndTheBlanksAroundTheFirstEquals)
{
    const struct {
        std::string bytes;
        std::string normalised;
    } cases[] = {
        {"DataRetries=5\n", "DataRetries=5\r\n"},
        {"  DataRetries \t = 5  \n", "DataRetries=5\r\n"},
        {"\vKey=a = b\f\r", "Key=a = b\r\n"},
        {" =x \n", "=x\r\n"},
        {"no equals here \n", "no equals here\r\n"},
        {"A=1\r\nB=2\r\n", "A=1\r\n\r\nB=2\r\n\r\n"},
        {"A=1\nB=2", "A=1\r\n"},
        {"", ""},
        {"\n\n", "\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseConfigText(c.bytes).toStdString(), c.normalised) << c.bytes;
}

TEST(FindConfigValue, MatchesAKeyAtALineStartInAnyLetterCase)
{
    const QString text = NormaliseConfigText("xDataRetries=9\r\n  dataretries   =  5 \r\nDATARETRIES=6\r\nListenerRetries=3\r\n"
                                             "Empty=\r\n");
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"DataRetries", "5"},
        {"DATARETRIES", "5"},
        {"listenerretries", "3"},
        {"Retries", ""},
        {"Empty", ""},
        {"Missing", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindConfigValue(text, QString::fromLatin1(c.key)).toStdString(), c.value) << c.key;
}

TEST(FindConfigValue, TheFirstLineWinsAndTheValueKeepsItsCase)
{
    const QString text = NormaliseConfigText("Mode=Fast Lane\nMode=Slow\n");
    EXPECT_EQ(FindConfigValue(text, QStringLiteral("MODE")), QStringLiteral("Fast Lane"));
}

// Upper-casing keeps one character for one, so a value after a character whose upper case is
// longer (German sharp s) is still cut at the right place.
TEST(FindConfigValue, OffsetsFitTheTextAfterCharactersThatUpperCaseLonger)
{
    const QString text = NormaliseConfigText("Stra\xDF" "e=Main\nKey=Value\n");
    EXPECT_EQ(FindConfigValue(text, QStringLiteral("key")), QStringLiteral("Value"));
    EXPECT_EQ(FindConfigValue(text, QStringLiteral("Stra\u00dfe")), QStringLiteral("Main"));
}

TEST_F(TimeoutsFileTest, LookupsReadTheFileAfreshEachTime)
{
    m_folder.WriteFile("Parlour_Timeouts.vkn", "DataRetries = 5\r\nFindListener=250\r\n");
    EXPECT_EQ(GetDataRetries(), 5);
    EXPECT_EQ(GetConfigInt(QStringLiteral("findlistener")), 250);
    m_folder.WriteFile("Parlour_Timeouts.vkn", "DataRetries = 8\r\n");
    EXPECT_EQ(GetDataRetries(), 8);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TimeoutsFileTest, AMissingOrEmptyValueShowsItsKeyAndGivesZero)
{
    m_folder.WriteFile("Parlour_Timeouts.vkn", "DataRetries=\r\nSendMilkData=x\r\nExecuteRetries=4");
    EXPECT_EQ(GetDataRetries(), 0);
    EXPECT_EQ(GetConfigInt(QStringLiteral("SendMilkData")), 0);
    EXPECT_EQ(GetConfigInt(QStringLiteral("ExecuteRetries")), 0) << "a last line without its ending is not read";
    EXPECT_THAT(m_boxes.Texts(), ElementsAre("'DataRetries' not found in Config files",
                                             "'ExecuteRetries' not found in Config files"));
    for (const BoxRecorder::Box& box : m_boxes.Boxes())
        EXPECT_EQ(box.title, "ERROR");
}

TEST_F(TimeoutsFileTest, AnEmptyFileReportsEveryKeyMissing)
{
    m_folder.WriteFile("Parlour_Timeouts.vkn", "\r\n  \r\n");
    EXPECT_EQ(GetConfigInt(QStringLiteral("FindListener")), 0);
    EXPECT_THAT(m_boxes.Texts(), ElementsAre("'FindListener' not found in Config files"));
}

TEST_F(TimeoutsFileTest, AMissingFileEndsTheProgramAfterItsMessage)
{
    EXPECT_THROW(ReadTimeoutsFile(), ProcessEnded);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "ERROR: 'Parlour_Timeouts.vkn' not found");
    EXPECT_EQ(m_boxes.Boxes()[0].title, "Error");
}

// The file an installation ships. A package arrives at one read of at most 5000 bytes per data
// tick, so the data state's interval sets the speed; each other limit is a count of its state's
// ticks, and keeps the wall-clock time it had when every state ticked about once a second.
TEST_F(TimeoutsFileTest, TheShippedFileReceivesAtTheNetworksSpeedAndKeepsEveryLimitsTime)
{
    QFile::copy(QStringLiteral(SHIPPED_TIMEOUTS), QString::fromStdString(m_folder.PathOf("Parlour_Timeouts.vkn")));
    constexpr double kReadBytesPerTick = 5000;
    const double bytesPerSecond = kReadBytesPerTick * 1000 / GetConfigInt(QStringLiteral("WaitingForData"));
    EXPECT_GE(bytesPerSecond, 400 * 1024);

    const struct {
        const char* count;
        const char* state;
        double seconds;  // what the limit stands for
    } limits[] = {
        {"DataRetries", "WaitingForData", 60},           // no data from the listener
        {"ListenerRetries", "ListenerDiscovery", 5},      // broadcasts without an answer
        {"ConnectionRetries", "ConnectingToListener", 10},  // the connection to come up
        {"ExecuteRetries", "WaitingForExecute", 600},    // a loader to run
    };
    for (const auto& limit : limits) {
        const double seconds =
            GetConfigInt(QString::fromLatin1(limit.count)) * GetConfigInt(QString::fromLatin1(limit.state)) / 1000.0;
        EXPECT_NEAR(seconds, limit.seconds, limit.seconds / 10) << limit.count;
    }
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "every key is there";
}
