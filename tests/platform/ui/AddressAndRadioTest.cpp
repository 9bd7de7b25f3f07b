/*
 * Drives an address control of four number fields and left-text radio buttons, both built from
 * small dialog templates, with simulated keys and clicks. The fixture builds one dialog and finds
 * the address control by its id. The typing test shows and activates that dialog first, because
 * keys go to the widget that has the focus. Results are read back as dotted text, as a packed
 * 32-bit number and as a count of filled fields.
 */
#include "DialogTemplate.h"
#include "IpAddressCtrl.h"
#include "LeftTextRadioButton.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class IpAddressCtrlTest : public ::testing::Test {
protected:
    IpAddressCtrlTest()
    {
        BuildDialog(m_dialog, {7, "Address", 120, 40, 8, {{1011, ControlKind::IpAddress, "", 10, 10, 97, 15, kTabStop}}});
        m_ctrl = qobject_cast<IpAddressCtrl*>(GetDlgItem(m_dialog, 1011));
    }

    // Each key goes to whichever field has the focus, as a user's typing does.
    void Type(const char* keys)
    {
        m_dialog.show();
        m_dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
        m_ctrl->Field(0)->setFocus();
        // The focus widget is looked up again for each key, since the control may have moved the
        // focus to another field after the one before.
        for (const char* key = keys; *key; ++key) {
            if (*key == '\b')
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            else
                QTest::keyClick(QApplication::focusWidget(), *key);
        }
    }

    QDialog m_dialog;
    IpAddressCtrl* m_ctrl = nullptr;
};
}

TEST_F(IpAddressCtrlTest, ABlankControlReadsAllZeroAndNumberZero)
{
    ASSERT_NE(m_ctrl, nullptr);
    EXPECT_TRUE(m_ctrl->IsBlank());
    EXPECT_EQ(m_ctrl->Text(), QStringLiteral("0.0.0.0"));
    // Starts at 1, so the zero expected below shows that the call wrote to it.
    uint32_t address = 1;
    EXPECT_EQ(m_ctrl->GetAddress(address), 0);
    EXPECT_EQ(address, 0u);
}

TEST_F(IpAddressCtrlTest, TypingMovesOnAtADotOrAfterThreeDigits)
{
    // In "999.1" the third digit already moves on and the field becomes 255; the dot then meets an
    // empty field and is ignored, as is the second dot of "1..2". In "1.2\b\b3" the first
    // backspace deletes the 2, the second only steps back to the first field, and the 3 lands
    // behind the 1.
    const struct {
        const char* keys;
        const char* text;
        int filled;
    } cases[] = {
        {"10.1.2.3", "10.1.2.3", 4},
        {"192168001020", "192.168.1.20", 4},
        {"192.168.1", "192.168.1.0", 3},
        {"999.1", "255.1.0.0", 2},
        {"1..2", "1.2.0.0", 2},
        {"12a3.4", "123.4.0.0", 2},
        {"1.2\b\b3", "13.0.0.0", 1},
    };
    for (const auto& c : cases) {
        m_ctrl->ClearAddress();
        Type(c.keys);
        uint32_t address = 0;
        EXPECT_EQ(m_ctrl->Text().toStdString(), c.text) << c.keys;
        EXPECT_EQ(m_ctrl->GetAddress(address), c.filled) << c.keys;
    }
}

TEST_F(IpAddressCtrlTest, TheNumberHasTheFirstFieldInItsHighByte)
{
    m_ctrl->SetText(QStringLiteral("192.168.1.20"));
    uint32_t address = 0;
    EXPECT_EQ(m_ctrl->GetAddress(address), 4);
    // 192, 168, 1 and 20 are C0, A8, 01 and 14 in hexadecimal.
    EXPECT_EQ(address, 0xC0A80114u);
    m_ctrl->SetText(QString());
    EXPECT_TRUE(m_ctrl->IsBlank());
}

TEST(RadioButtonTemplate, ALeftTextRadioTakesAClickAnywhereOnIt)
{
    QDialog dialog;
    BuildDialog(dialog, {8, "Radios", 100, 40, 8,
                         {{1, ControlKind::RadioButton, "Wifi", 5, 5, 42, 10, kLeftText},
                          {2, ControlKind::RadioButton, "3G", 5, 20, 42, 10, kLeftText}}});
    auto* wifi = qobject_cast<QRadioButton*>(GetDlgItem(dialog, 1));
    auto* mobile = qobject_cast<QRadioButton*>(GetDlgItem(dialog, 2));
    ASSERT_NE(qobject_cast<LeftTextRadioButton*>(wifi), nullptr);
    dialog.show();
    // One click lands 3 pixels from the left edge, the other 3 pixels from the right, so both ends
    // of the widget must react.
    QTest::mouseClick(wifi, Qt::LeftButton, {}, QPoint(3, wifi->height() / 2));
    EXPECT_TRUE(wifi->isChecked());
    QTest::mouseClick(mobile, Qt::LeftButton, {}, QPoint(mobile->width() - 3, mobile->height() / 2));
    EXPECT_TRUE(mobile->isChecked());
    EXPECT_FALSE(wifi->isChecked()) << "still one of a group";
}
