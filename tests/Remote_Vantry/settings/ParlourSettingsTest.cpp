/*
 * Checks how ParlourSettings loads and saves Vantry.Vkn, eight CRLF-ended text lines followed by a
 * checksum line. The file cases write bytes and load them, or save and compare the bytes on disk.
 * The fixture steers the surroundings: a temporary folder holds the file, the tick count that
 * supplies new unique ids comes from m_ticks, message boxes are recorded, and the end of the
 * process becomes a ProcessEnded exception. The last tests cover Set3G, IsAddressSet and ReadInt
 * without a file.
 */
#include "settings/ParlourSettings.h"
#include "ProcessEndTrap.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsText.h"

#include "BoxRecorder.h"
#include "TempProgramFolder.h"
#include "TickCount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

using ::testing::ElementsAre;

namespace {
// Lines 1-8 followed by their checksum line, as the program writes them.
std::string WithChecksum(const std::string& lines)
{
    // The sum covers the line ends too, and nothing is inserted here, so lines must already end in
    // \r\n.
    return lines + ChecksumLine(lines);
}

class ParlourSettingsTest : public ::testing::Test {
protected:
    ParlourSettingsTest()
    {
        // The source reads m_ticks at each call, so a test can change the id of a later save. It
        // captures this and is therefore reset in the destructor.
        SetTickCountSource([this] { return m_ticks; });
    }
    ~ParlourSettingsTest() override { SetTickCountSource({}); }

    std::string FileBytes() const { return m_folder.ReadFile("Vantry.Vkn"); }

    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    ProcessEndTrap m_trap;
    uint32_t m_ticks = 5;
    ParlourSettings m_settings;
};
}

TEST_F(ParlourSettingsTest, TheWorkedExampleIsTwentyNineBytesWithChecksum350)
{
    m_settings.m_strParlourType = QStringLiteral("A");
    m_settings.m_str3G = QStringLiteral("0");
    EXPECT_TRUE(m_settings.SaveSettings());
    EXPECT_EQ(m_settings.m_nUniqueId, 5);
    // Eight line ends give 16 bytes, A, 0 and 5 three, the checksum line ten: 29. The checksum
    // equals the byte sum, 8 * (13 + 10) + 65 + 48 + 53 = 350; the 5 is the tick count.
    EXPECT_EQ(FileBytes(), std::string("\r\n\r\nA\r\n\r\n0\r\n\r\n5\r\n\r\n00000350\r\n"));
    EXPECT_EQ(FileBytes().size(), 29u);
}

TEST_F(ParlourSettingsTest, EveryLineLoadsFromTheEightLineLayout)
{
    m_folder.WriteFile("Vantry.Vkn", WithChecksum("Herd One\r\nE42\r\nRotary 40\r\n123\r\n1\r\nmilk.dat,milk2.dat\r\n"
                                                  "-77\r\n10.1.2.3\r\n"));
    EXPECT_TRUE(m_settings.LoadSettings());
    EXPECT_EQ(m_settings.GetDatasetName(), QStringLiteral("Herd One"));
    EXPECT_EQ(m_settings.GetEnterpriseCode(), QStringLiteral("E42"));
    EXPECT_EQ(m_settings.GetParlourType(), QStringLiteral("Rotary 40"));
    EXPECT_EQ(m_settings.m_strUserNo, QStringLiteral("123"));
    EXPECT_EQ(m_settings.m_str3G, QStringLiteral("1"));
    EXPECT_EQ(m_settings.GetMilkFiles(), QStringLiteral("milk.dat,milk2.dat"));
    EXPECT_EQ(m_settings.m_nUniqueId, -77);
    EXPECT_EQ(m_settings.GetAddress(), QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ParlourSettingsTest, TheOlderSevenLineLayoutLoadsWithAnEmptyAddressAndSavesAsEightLines)
{
    const std::string lines = "Herd\r\nE1\r\nHerringbone\r\n\r\n0\r\nmilk.dat\r\n99\r\n";
    m_folder.WriteFile("Vantry.Vkn", WithChecksum(lines));
    EXPECT_TRUE(m_settings.LoadSettings());
    EXPECT_EQ(m_settings.GetParlourType(), QStringLiteral("Herringbone"));
    EXPECT_EQ(m_settings.m_nUniqueId, 99);
    // In this layout the checksum stands in the eighth place, where the newer one has the address;
    // it must not be taken for one.
    EXPECT_TRUE(m_settings.GetAddress().isEmpty());
    EXPECT_TRUE(m_settings.SaveSettings());
    EXPECT_EQ(FileBytes(), WithChecksum(lines + "\r\n"));
}

TEST_F(ParlourSettingsTest, AChangedByteEndsTheProgramWithTheChecksumMessage)
{
    std::string bytes = WithChecksum("\r\n\r\nA\r\n\r\n0\r\n\r\n5\r\n\r\n");
    // Index 4 is the A after two CRLF pairs; the byte sum becomes 351 while the file still says
    // 350.
    bytes[4] = 'B';
    m_folder.WriteFile("Vantry.Vkn", bytes);
    EXPECT_THROW(m_settings.LoadSettings(), ProcessEnded);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Checksum on VKN file failed");
    EXPECT_EQ(m_boxes.Boxes()[0].title, "Remote_Vantry");
    EXPECT_EQ(FileBytes(), bytes) << "the file stays as it was";
}

TEST_F(ParlourSettingsTest, ANonAsciiParlourTypeSurvivesASaveAndALoadByteForByte)
{
    m_settings.m_strParlourType = QStringLiteral("Salle de traite \u00e9t\u00e9 \u20ac");
    m_settings.m_str3G = QStringLiteral("0");
    m_settings.m_nUniqueId = 12;
    ASSERT_TRUE(m_settings.SaveSettings());
    const std::string bytes = FileBytes();
    // Windows-1252 bytes: one byte for é (E9) and one for the euro sign (80), where UTF-8 would
    // take two and three.
    EXPECT_NE(bytes.find("Salle de traite \xE9t\xE9 \x80\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - kChecksumLineSize),
              ChecksumLine(std::string_view(bytes).substr(0, bytes.size() - kChecksumLineSize)));
    ParlourSettings loaded;
    EXPECT_TRUE(loaded.LoadSettings());
    EXPECT_EQ(loaded.GetParlourType(), m_settings.GetParlourType());
    ASSERT_TRUE(loaded.SaveSettings());
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(ParlourSettingsTest, AnEmptyFilePassesItsChecksumButIsNotUsable)
{
    m_folder.WriteFile("Vantry.Vkn", "");
    EXPECT_FALSE(m_settings.LoadSettings());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ParlourSettingsTest, NoFileIsNotUsable)
{
    EXPECT_FALSE(m_settings.LoadSettings());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ParlourSettingsTest, UsableNeedsAParlourTypeA3GFlagAUniqueIdAndUnder3GAUserNumber)
{
    const struct {
        const char* lines;
        bool usable;
    } cases[] = {
        {"\r\n\r\nA\r\n\r\n0\r\n\r\n5\r\n\r\n", true},
        {"\r\n\r\n\r\n\r\n0\r\n\r\n5\r\n\r\n", false},
        {"\r\n\r\nA\r\n\r\n\r\n\r\n5\r\n\r\n", false},
        {"\r\n\r\nA\r\n\r\n0\r\n\r\n0\r\n\r\n", false},
        {"\r\n\r\nA\r\n\r\n1\r\n\r\n5\r\n\r\n", false},
        {"\r\n\r\nA\r\n42\r\n1\r\n\r\n5\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        m_folder.WriteFile("Vantry.Vkn", WithChecksum(c.lines));
        ParlourSettings settings;
        EXPECT_EQ(settings.LoadSettings(), c.usable) << c.lines;
    }
}

TEST_F(ParlourSettingsTest, AUniqueIdOfZeroIsReplacedByTheTickCountWhichMayBeNegative)
{
    m_folder.WriteFile("Vantry.Vkn", WithChecksum("\r\n\r\nA\r\n\r\n0\r\n\r\n0\r\n\r\n"));
    // False for the missing id, yet the fields are filled: the save below writes A and 0 back.
    EXPECT_FALSE(m_settings.LoadSettings());
    m_ticks = 0xFFFFFF9Du;  // -99 as a signed 32-bit value
    ASSERT_TRUE(m_settings.SaveSettings());
    EXPECT_EQ(m_settings.m_nUniqueId, -99);
    EXPECT_EQ(FileBytes(), WithChecksum("\r\n\r\nA\r\n\r\n0\r\n\r\n-99\r\n\r\n"));
    m_ticks = 7;
    ASSERT_TRUE(m_settings.SaveSettings());
    EXPECT_EQ(m_settings.m_nUniqueId, -99) << "assigned once";
}

TEST_F(ParlourSettingsTest, AFileThatCannotBeWrittenGivesFalseAndKeepsTheSettings)
{
    m_folder.MakeFolder("Vantry.Vkn");  // a folder in the file's place: no file can replace it
    m_settings.m_strParlourType = QStringLiteral("A");
    EXPECT_FALSE(m_settings.SaveSettings());
    // The tick source would have given 5; a failed save must not leave a new id behind.
    EXPECT_EQ(m_settings.m_nUniqueId, 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ParlourSettingsTest, ASaveReplacesTheFileWholeAndKeepsItsMode)
{
    m_folder.WriteFile("Vantry.Vkn", WithChecksum("\r\n\r\nA\r\n\r\n0\r\n\r\n5\r\n\r\n"));
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a lost mode would
    // show.
    ASSERT_EQ(chmod(m_folder.PathOf("Vantry.Vkn").c_str(), 0640), 0);
    ASSERT_TRUE(m_settings.LoadSettings());
    m_settings.SetDatasetName(QStringLiteral("Herd"));
    ASSERT_TRUE(m_settings.SaveSettings());
    struct stat st {};
    ASSERT_EQ(stat(m_folder.PathOf("Vantry.Vkn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FileBytes(), WithChecksum("Herd\r\n\r\nA\r\n\r\n0\r\n\r\n5\r\n\r\n"));
}

TEST(Set3G, SwitchesToTheMobileConnectionButNeverBack)
{
    ParlourSettings settings;
    settings.m_str3G = QStringLiteral("0");
    settings.Set3G(false);
    EXPECT_EQ(settings.m_str3G, QStringLiteral("0"));
    settings.Set3G(true);
    EXPECT_EQ(settings.m_str3G, QStringLiteral("1"));
    settings.Set3G(false);
    EXPECT_EQ(settings.m_str3G, QStringLiteral("1"));
}

TEST(IsAddressSet, OnlyTheZeroAddressIsNotSet)
{
    // The text is compared exactly: an empty string or a trailing space counts as set, so true
    // does not promise a usable address.
    EXPECT_FALSE(IsAddressSet(QStringLiteral("0.0.0.0")));
    EXPECT_TRUE(IsAddressSet(QString()));
    EXPECT_TRUE(IsAddressSet(QStringLiteral("10.0.0.1")));
    EXPECT_TRUE(IsAddressSet(QStringLiteral("0.0.0.0 ")));
}

TEST(ReadInt, ReadsTheLeadingNumberOfAField)
{
    // Leading spaces and a sign are accepted, reading stops at the first other character, no
    // digits give 0, and 99999999999 is held at 2147483647, the largest 32-bit signed value.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"42", 42}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"12abc", 12},
                 {"99999999999", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadInt(QString::fromLatin1(c.text)), c.value) << c.text;
}
