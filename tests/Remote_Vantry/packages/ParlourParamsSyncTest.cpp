// The listener's parameters are saved only when the settings file can hold them: a field with a
// line break would make every later start fail the file's checksum. The settings themselves are
// never written with one.
#include "PackageSyncFixture.h"

#include "app/CMobile_VantryApp.h"
#include "settings/ParlourSettings.h"
#include "settings/SettingsText.h"

#include "ProcessEndTrap.h"
#include "TempProgramFolder.h"

#include <string>

namespace {
// One PARLOUR_PARAMS message and the two settings expected after it, both in memory and in the
// saved file.
struct ParamsCase {
    const char* name;
    // Escapes such as \\n reach the script as a backslash and a letter; the listener turns them
    // into the real line break.
    const char* message;  // as the scenario's send step writes it
    const char* datasetName;  // the setting after the sync
    const char* milkFiles;
};

void PrintTo(const ParamsCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParlourParamsSyncTest : public PackageSyncFixture, public ::testing::WithParamInterface<ParamsCase> {};
}

// Sends the message in a sync without packages, then reads the settings file back as a new start
// would.
TEST_P(ParlourParamsSyncTest, TheSavedSettingsFileReadsBack)
{
    RequireIsolatedNetwork();
    ProcessEndTrap trap;
    // Puts a valid file on disk first, so the cases that refuse the message still have one to read
    // back.
    ASSERT_TRUE(theApp.SaveSettings());
    const std::string text = Sync(Opening() + "send " + GetParam().message +
                                  "\nsend REQUEST_DENIED|NO_MORE_DATA\nexpect-close\n");
    EXPECT_EQ(text, "Sync Complete.") << "a refused message is passed over like an unknown one";
    EXPECT_EQ(theApp.m_strDatasetName.toStdString(), GetParam().datasetName);
    EXPECT_EQ(theApp.m_strMilkFiles.toStdString(), GetParam().milkFiles);
    ParlourSettings restarted;
    // Stays false if LoadSettings throws, so the check after it fails as well instead of reading
    // an unset value.
    bool loaded = false;
    EXPECT_NO_THROW(loaded = restarted.LoadSettings()) << "the next start stops at the checksum";
    EXPECT_TRUE(loaded);
    EXPECT_EQ(restarted.m_strDatasetName.toStdString(), GetParam().datasetName);
    EXPECT_EQ(restarted.m_strMilkFiles.toStdString(), GetParam().milkFiles);
}

// A message is taken whole or not at all: a line break in the milk files or the last field also
// leaves the dataset name at Farm1, although that field was sound.
INSTANTIATE_TEST_SUITE_P(Fields, ParlourParamsSyncTest, ::testing::Values(
    ParamsCase{"Applied", "PARLOUR_PARAMS|Farm2|ENT1|42|Milk2.dat|0", "Farm2", "Milk2.dat"},
    ParamsCase{"LineFeedInTheDatasetName", "PARLOUR_PARAMS|Farm\\nX|ENT1|42|Milk2.dat|0", "Farm1", "Milk.dat"},
    ParamsCase{"CarriageReturnInTheMilkFiles", "PARLOUR_PARAMS|Farm2|ENT1|42|Milk2.dat\\r|0", "Farm1", "Milk.dat"},
    ParamsCase{"LineEndInTheThreeGField", "PARLOUR_PARAMS|Farm2|ENT1|42|Milk2.dat|1\\r\\n", "Farm1", "Milk.dat"}),
    [](const ::testing::TestParamInfo<ParamsCase>& info) { return std::string(info.param.name); });

namespace {
class SettingsLineBreakTest : public ::testing::Test {
protected:
    SettingsLineBreakTest()
    {
        m_settings.m_strDatasetName = QStringLiteral("Farm1");
        m_settings.m_strParlourType = QStringLiteral("Rotary");
        m_settings.m_str3G = QStringLiteral("0");
        m_settings.m_strMilkFiles = QStringLiteral("Milk.dat");
        m_settings.m_nUniqueId = 77;
    }

    // SaveSettings writes Vantry.Vkn here. Members are built in this order, so the folder exists
    // before the settings object.
    TempProgramFolder m_folder;
    ProcessEndTrap m_trap;
    ParlourSettings m_settings;
};
}

// An empty text fits. The NUL is added as a QChar; a QString keeps it in the middle of its text.
TEST(FitsOnSettingsLine, RefusesCarriageReturnLineFeedAndNul)
{
    const struct {
        QString text;
        bool fits;
    } cases[] = {
        {QStringLiteral("Farm 1, Milk.dat"), true},
        {QString(), true},
        {QStringLiteral("Farm\nX"), false},
        {QStringLiteral("Farm\rX"), false},
        {QStringLiteral("Farm") + QChar(0) + QStringLiteral("X"), false},
        {QStringLiteral("Milk.dat\r\n"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsOnSettingsLine(c.text), c.fits) << c.text.toStdString();
}

TEST_F(SettingsLineBreakTest, ASettingWithALineBreakIsNotWrittenAndTheOldFileStays)
{
    ASSERT_TRUE(m_settings.SaveSettings());
    const std::string before = m_folder.ReadFile("Vantry.Vkn");
    // One field is broken at a time and put back afterwards, so each refusal is due to that field
    // alone.
    for (QString* setting : {&m_settings.m_strDatasetName, &m_settings.m_strMilkFiles, &m_settings.m_strAddress}) {
        const QString kept = *setting;
        *setting = QStringLiteral("Farm\nX");
        EXPECT_FALSE(m_settings.SaveSettings());
        EXPECT_EQ(m_folder.ReadFile("Vantry.Vkn"), before);
        *setting = kept;
    }
    // The file must still load after three refused saves, not merely look the same.
    ParlourSettings loaded;
    EXPECT_TRUE(loaded.LoadSettings());
    EXPECT_EQ(loaded.m_strDatasetName, QStringLiteral("Farm1"));
}
