// A setting that holds a line break would make a settings file that its own reader refuses.
#include "settings/ParlourSettings.h"
#include "settings/SettingsText.h"

#include "ProcessEndTrap.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Starts from settings that can be saved, so a later refusal comes from the line break a test puts
// in and not from a missing value.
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

    TempProgramFolder m_folder;
    ProcessEndTrap m_trap;
    ParlourSettings m_settings;
};
}

TEST(FitsOnSettingsLine, RefusesCarriageReturnLineFeedAndNul)
{
    // A null string fits, and a break is refused at the end of the text as well as inside it.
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
    // This save has to succeed: its bytes are the reference for the refused saves below.
    ASSERT_TRUE(m_settings.SaveSettings());
    const std::string before = m_folder.ReadFile("Vantry.Vkn");
    // One setting at a time holds the break and is then put back, so each refusal is due to that
    // setting alone.
    for (QString* setting : {&m_settings.m_strDatasetName, &m_settings.m_strMilkFiles, &m_settings.m_strAddress}) {
        const QString kept = *setting;
        *setting = QStringLiteral("Farm\nX");
        EXPECT_FALSE(m_settings.SaveSettings());
        EXPECT_EQ(m_folder.ReadFile("Vantry.Vkn"), before);
        *setting = kept;
    }
    // A fresh object shows that the name comes from the file and not from memory.
    ParlourSettings loaded;
    EXPECT_TRUE(loaded.LoadSettings());
    EXPECT_EQ(loaded.m_strDatasetName, QStringLiteral("Farm1"));
}
