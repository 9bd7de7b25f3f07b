/*
 * Drives the setup dialog through real mouse clicks and key presses and checks what it shows,
 * stores and accepts. The three connection radios set two flags, with Wi-Fi being neither 3G nor
 * fixed IP, and the flags go together with which input field is enabled. OK then checks the
 * parlour type and the field that belongs to the chosen connection; a refusal shows a message box,
 * which the recorder catches, and leaves the dialog unaccepted. Tests that expect OK to pass
 * therefore type a parlour type first.
 */
#include "setup/CSetupInfoDlg.h"

#include "BoxRecorder.h"
#include "IpAddressCtrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {
const char* const kMissingData = "Please enter data for all the required fields";

class SetupDialogTest : public ::testing::Test {
protected:
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Types into the address control as a user would: each key goes to the field that has the focus.
    void TypeAddress(const char* keys)
    {
        // Keyboard focus needs an active window, so the dialog is shown and activated before a key
        // is sent. A failed assertion here leaves this helper only, and the calling test runs on.
        m_dlg.show();
        m_dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dlg));
        m_dlg.m_addressCtrl->Field(0)->setFocus();
        // The focus widget is looked up again for each key because focus moves on between the
        // address fields while typing.
        for (const char* key = keys; *key; ++key)
            QTest::keyClick(QApplication::focusWidget(), *key);
    }
    // Presses OK; whether the dialog accepted.
    bool PressOk()
    {
        // Clears the result of an earlier press. A refusing dialog sets none, so an old Accepted
        // would otherwise be read as the answer to this press.
        m_dlg.setResult(0);
        Click(qobject_cast<QPushButton*>(GetDlgItem(m_dlg, 1)));
        return m_dlg.result() == QDialog::Accepted;
    }
    // Controls are found by object name, so id 1 looks for "control1", the OK button, and id 2 for
    // "control2", Cancel. An id without a control gives null.
    static QWidget* GetDlgItem(const QWidget& dialog, int id)
    {
        return dialog.findChild<QWidget*>(QStringLiteral("control%1").arg(id));
    }

    BoxRecorder m_boxes;
    CSetupInfoDlg m_dlg;
};
}

TEST_F(SetupDialogTest, OpensOnWifiWithUserNumberAndAddressDisabledAndEmpty)
{
    m_dlg.show();
    EXPECT_TRUE(m_dlg.m_wifiRadio->isChecked());
    EXPECT_FALSE(m_dlg.m_b3G);
    EXPECT_FALSE(m_dlg.m_bFixedIP);
    EXPECT_FALSE(m_dlg.m_userNoEdit->isEnabled());
    EXPECT_TRUE(m_dlg.m_userNoEdit->text().isEmpty());
    EXPECT_FALSE(m_dlg.m_addressCtrl->isEnabled());
    EXPECT_TRUE(m_dlg.m_addressCtrl->IsBlank());
    EXPECT_EQ(m_dlg.windowTitle(), QStringLiteral("Corvane - Vantry - V11.5.300"));
    // Focus arrives through the event loop after show(), so the test waits for it. The wait ends
    // as soon as the focus is there; the minute is only the limit for a slow machine.
    QTest::qWaitFor([&] { return m_dlg.m_parlourTypeEdit->hasFocus(); }, 60000);
    EXPECT_TRUE(m_dlg.m_parlourTypeEdit->hasFocus());
    m_dlg.grab().save(QStringLiteral(SHOTS_DIR "/setup-dialog.png"));
}

TEST_F(SetupDialogTest, TheRadiosMoveTheFlagsAndTheFieldsAsTheTableSays)
{
    Click(m_dlg.m_3GRadio);
    EXPECT_TRUE(m_dlg.m_b3G);
    EXPECT_FALSE(m_dlg.m_bFixedIP);
    EXPECT_FALSE(m_dlg.m_wifiRadio->isChecked());
    EXPECT_TRUE(m_dlg.m_userNoEdit->isEnabled());
    EXPECT_FALSE(m_dlg.m_addressCtrl->isEnabled());

    Click(m_dlg.m_fixedIPRadio);
    EXPECT_FALSE(m_dlg.m_b3G);
    EXPECT_TRUE(m_dlg.m_bFixedIP);
    EXPECT_FALSE(m_dlg.m_3GRadio->isChecked());
    EXPECT_FALSE(m_dlg.m_userNoEdit->isEnabled());
    EXPECT_TRUE(m_dlg.m_addressCtrl->isEnabled());

    Click(m_dlg.m_wifiRadio);
    EXPECT_FALSE(m_dlg.m_b3G);
    EXPECT_FALSE(m_dlg.m_bFixedIP);
    EXPECT_FALSE(m_dlg.m_fixedIPRadio->isChecked());
    EXPECT_FALSE(m_dlg.m_userNoEdit->isEnabled());
    EXPECT_FALSE(m_dlg.m_addressCtrl->isEnabled());
}

// Leaving 3G empties the user number field but remembers its text. The address is remembered too,
// in m_strAddress, yet its control is blank when Fixed IP is chosen again.
TEST_F(SetupDialogTest, AUserNumberTypedUnder3GComesBackAnAddressDoesNot)
{
    Click(m_dlg.m_3GRadio);
    QTest::keyClicks(m_dlg.m_userNoEdit, QStringLiteral("123"));
    Click(m_dlg.m_wifiRadio);
    EXPECT_TRUE(m_dlg.m_userNoEdit->text().isEmpty());
    Click(m_dlg.m_3GRadio);
    EXPECT_EQ(m_dlg.m_userNoEdit->text(), QStringLiteral("123"));

    Click(m_dlg.m_fixedIPRadio);
    TypeAddress("10.1.2.3");
    EXPECT_EQ(m_dlg.m_addressCtrl->Text(), QStringLiteral("10.1.2.3"));
    Click(m_dlg.m_wifiRadio);
    EXPECT_EQ(m_dlg.m_strAddress, QStringLiteral("10.1.2.3"));
    Click(m_dlg.m_fixedIPRadio);
    EXPECT_TRUE(m_dlg.m_addressCtrl->IsBlank());
}

TEST_F(SetupDialogTest, OkWithoutAParlourTypeAsksForTheRequiredFieldsWhateverTheConnection)
{
    // The missing parlour type gives the same message under all three connections, hence three
    // equal boxes.
    for (QRadioButton* radio : {m_dlg.m_wifiRadio, m_dlg.m_3GRadio, m_dlg.m_fixedIPRadio}) {
        Click(radio);
        EXPECT_FALSE(PressOk()) << radio->text().toStdString();
    }
    EXPECT_THAT(m_boxes.Texts(), ElementsAre(kMissingData, kMissingData, kMissingData));
    EXPECT_EQ(m_boxes.Boxes()[0].title, "Remote_Vantry");
}

TEST_F(SetupDialogTest, Under3GTheUserNumberMustBeANumberOtherThanZero)
{
    // A refused entry leaves both the stored number and the field empty. "12ab" passes and is kept
    // whole, letters included, while "abc" and "0" are refused.
    const struct {
        const char* typed;
        bool accepted;
        const char* stored;
    } cases[] = {
        {"0", false, ""}, {"", false, ""}, {"abc", false, ""}, {"42", true, "42"}, {"12ab", true, "12ab"},
    };
    // With the parlour type filled in, a refusal below can come from the user number alone.
    QTest::keyClicks(m_dlg.m_parlourTypeEdit, QStringLiteral("Rotary"));
    Click(m_dlg.m_3GRadio);
    for (const auto& c : cases) {
        m_dlg.m_userNoEdit->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(PressOk(), c.accepted) << c.typed;
        EXPECT_EQ(m_dlg.GetUserNo().toStdString(), c.stored) << c.typed;
        EXPECT_EQ(m_dlg.m_userNoEdit->text().toStdString(), c.stored) << c.typed;
    }
    // Three of the five entries are refused: "0", the empty one and "abc".
    EXPECT_EQ(m_boxes.Texts().size(), 3u);
    EXPECT_EQ(m_dlg.GetParlourType(), QStringLiteral("Rotary"));
    EXPECT_TRUE(m_dlg.m_b3G);
}

TEST_F(SetupDialogTest, UnderFixedIPTheAddressMustBeNonZero)
{
    QTest::keyClicks(m_dlg.m_parlourTypeEdit, QStringLiteral("Rotary"));
    Click(m_dlg.m_fixedIPRadio);
    EXPECT_FALSE(PressOk());
    TypeAddress("0.0.0.0");
    EXPECT_FALSE(PressOk());
    // TypeAddress starts in the first field but deletes nothing, so the zeros have to go before
    // new digits are typed.
    m_dlg.m_addressCtrl->ClearAddress();
    TypeAddress("192.168.1.20");
    EXPECT_TRUE(PressOk());
    EXPECT_EQ(m_dlg.GetAddress(), QStringLiteral("192.168.1.20"));
    // The first field is the highest byte: 192, 168, 1, 20 are C0, A8, 01, 14 in hex.
    EXPECT_EQ(m_dlg.m_dwAddress, 0xC0A80114u);
    EXPECT_EQ(m_boxes.Texts().size(), 2u);
}

TEST_F(SetupDialogTest, UnderWifiOnlyTheParlourTypeIsNeeded)
{
    QTest::keyClicks(m_dlg.m_parlourTypeEdit, QStringLiteral("Herringbone"));
    EXPECT_TRUE(PressOk());
    EXPECT_TRUE(m_dlg.GetUserNo().isEmpty());
    EXPECT_EQ(m_dlg.GetAddress(), QStringLiteral("0.0.0.0"));
    EXPECT_FALSE(m_dlg.m_b3G);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(SetupDialogTest, CancelRejects)
{
    QTest::keyClicks(m_dlg.m_parlourTypeEdit, QStringLiteral("Herringbone"));
    Click(qobject_cast<QPushButton*>(GetDlgItem(m_dlg, 2)));
    EXPECT_EQ(m_dlg.result(), QDialog::Rejected);
}

TEST_F(SetupDialogTest, ARadioCheckedWithoutAClickMovesTheFlagsAndTheFields)
{
    // Fault: handlers bound to clicks alone, so a radio checked another way (an assistive tool's
    // toggle, the keyboard) leaves the User No. field disabled under 3G.
    const struct {
        QRadioButton* radio;
        bool threeG;
        bool fixedIP;
        bool userNoEnabled;
        bool addressEnabled;
    } cases[] = {
        {m_dlg.m_3GRadio, true, false, true, false},
        {m_dlg.m_fixedIPRadio, false, true, false, true},
        {m_dlg.m_wifiRadio, false, false, false, false},
        {m_dlg.m_3GRadio, true, false, true, false},
    };
    // setChecked emits toggled but not clicked. The last case leaves 3G checked, which the typing
    // after the loop needs, since the user number field is enabled under 3G.
    for (const auto& c : cases) {
        c.radio->setChecked(true);
        const std::string name = c.radio->text().toStdString();
        EXPECT_EQ(m_dlg.m_b3G, c.threeG) << name;
        EXPECT_EQ(m_dlg.m_bFixedIP, c.fixedIP) << name;
        EXPECT_EQ(m_dlg.m_userNoEdit->isEnabled(), c.userNoEnabled) << name;
        EXPECT_EQ(m_dlg.m_addressCtrl->isEnabled(), c.addressEnabled) << name;
    }

    QTest::keyClicks(m_dlg.m_userNoEdit, QStringLiteral("123"));
    // toggle() on an unchecked radio checks it, and the group unchecks the other. A second handler
    // run for the same change would find the field already emptied and could store that over
    // "123".
    m_dlg.m_wifiRadio->toggle();
    EXPECT_TRUE(m_dlg.m_userNoEdit->text().isEmpty());
    m_dlg.m_3GRadio->toggle();
    EXPECT_EQ(m_dlg.m_userNoEdit->text(), QStringLiteral("123")) << "the handler ran once per change";
}

// Clicking a radio that is already checked changes no state, so Qt emits clicked but not toggled;
// a handler bound to toggled alone would miss this. The typed address is stored before the control
// is emptied.
TEST_F(SetupDialogTest, AClickOnTheCheckedRadioRunsItsHandlerAgain)
{
    Click(m_dlg.m_fixedIPRadio);
    TypeAddress("10.1.2.3");
    Click(m_dlg.m_fixedIPRadio);
    EXPECT_TRUE(m_dlg.m_fixedIPRadio->isChecked());
    EXPECT_TRUE(m_dlg.m_addressCtrl->IsBlank()) << "Fixed IP empties the address control";
    EXPECT_EQ(m_dlg.m_strAddress, QStringLiteral("10.1.2.3"));
}
