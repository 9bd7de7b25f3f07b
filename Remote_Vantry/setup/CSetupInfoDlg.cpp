/*
 * Asks for the parlour type and the connection, and closes with OK once the fields that the chosen
 * connection needs are filled. The constructor builds the controls from a template, looks them up
 * by id, connects them and then selects Wifi; each step relies on the one before. Choosing a radio
 * button sets m_b3G and m_bFixedIP and enables the matching field. OnBnClickedOk copies the fields
 * into the members, where the caller reads them after DoModal.
 */
#include "setup/CSetupInfoDlg.h"

#include "settings/SettingsText.h"
#include "settings/VantryNames.h"

#include "DialogTemplate.h"
#include "FarmVersion.h"
#include "IpAddressCtrl.h"
#include "MessageBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <utility>

namespace {
// Runs chosen whenever the radio becomes checked, however that happens (a click, the keyboard,
// an assistive tool's toggle, the program), and on a click on it while it is checked already, as
// a Windows radio button reports every click: such a click changes nothing, so no toggle tells.
void OnRadioChosen(QRadioButton* radio, QObject* context, const std::function<void()>& chosen)
{
    // Shared by the three lambdas, which outlive this call. It is true from a press on a checked
    // radio until the click is reported.
    auto clickOnChecked = std::make_shared<bool>(false);
    QObject::connect(radio, &QRadioButton::pressed, context,
                     [radio, clickOnChecked] { *clickOnChecked = radio->isChecked(); });
    // A click that checks the radio arrives here first; clearing the flag keeps the clicked
    // handler below from running chosen a second time.
    QObject::connect(radio, &QRadioButton::toggled, context, [chosen, clickOnChecked](bool checked) {
        *clickOnChecked = false;
        if (checked)
            chosen();
    });
    QObject::connect(radio, &QRadioButton::clicked, context, [chosen, clickOnChecked] {
        if (std::exchange(*clickOnChecked, false))
            chosen();
    });
}

// DoDataExchange and ConnectHandlers find the controls by these ids, OK by its id 1, so a changed
// id must be changed there too.
const DialogTemplate kSetupTemplate = {
    CSetupInfoDlg::IDD, "Corvane - Vantry - V" FARM_VERSION_TEXT, 235, 153, 8,
    {
        {IDC_STATIC, ControlKind::CenterText,
         "Please enter the information below in order to allow the Vantry software to be able to communicate with "
         "Zelvo sucessfully",
         13, 7, 212, 22, kGroup},
        {IDC_STATIC, ControlKind::Text, "Parlour Type", 28, 33, 42, 8, kGroup},
        {CSetupInfoDlg::IDC_PARLOUR_TYPE, ControlKind::Edit, "", 103, 32, 105, 14, kBorder | kTabStop | kAutoHScroll},
        {IDC_STATIC, ControlKind::GroupBox, "Connection Type", 16, 51, 203, 64},
        {CSetupInfoDlg::IDC_WIFI, ControlKind::RadioButton, "Wifi", 27, 65, 42, 10, kLeftText | kGroup | kTabStop},
        {CSetupInfoDlg::IDC_3G, ControlKind::RadioButton, "3G", 27, 80, 42, 10, kLeftText},
        {CSetupInfoDlg::IDC_FIXED_IP, ControlKind::RadioButton, "Fixed IP", 27, 95, 42, 10, kLeftText},
        {IDC_STATIC, ControlKind::Text, "User No.", 81, 80, 30, 8, kGroup},
        {CSetupInfoDlg::IDC_USER_NO, ControlKind::Edit, "", 113, 77, 81, 14, kBorder | kTabStop | kAutoHScroll},
        {IDC_STATIC, ControlKind::Text, "Address", 82, 96, 27, 8, kGroup},
        {CSetupInfoDlg::IDC_ADDRESS, ControlKind::IpAddress, "", 113, 94, 97, 15, kTabStop},
        {1, ControlKind::DefPushButton, "OK", 15, 127, 85, 14, kTabStop},
        {2, ControlKind::PushButton, "Cancel", 131, 127, 87, 14, kTabStop},
    },
};
}

CSetupInfoDlg::CSetupInfoDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    BuildDialog(*this, kSetupTemplate);
    setFixedSize(size());
    DoDataExchange();
    ConnectHandlers();
    OnInitDialog();
}

void CSetupInfoDlg::DoDataExchange()
{
    // qobject_cast gives null for a control of another class, and the handlers use these pointers
    // unchecked: the classes must match the control kinds in kSetupTemplate.
    m_parlourTypeEdit = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_PARLOUR_TYPE));
    m_userNoEdit = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_USER_NO));
    m_3GRadio = qobject_cast<QRadioButton*>(GetDlgItem(*this, IDC_3G));
    m_wifiRadio = qobject_cast<QRadioButton*>(GetDlgItem(*this, IDC_WIFI));
    m_fixedIPRadio = qobject_cast<QRadioButton*>(GetDlgItem(*this, IDC_FIXED_IP));
    m_addressCtrl = qobject_cast<IpAddressCtrl*>(GetDlgItem(*this, IDC_ADDRESS));
}

void CSetupInfoDlg::ConnectHandlers()
{
    // OK runs the checks instead of the builder's plain accept.
    auto* ok = qobject_cast<QPushButton*>(GetDlgItem(*this, 1));
    // Must come before the connect below, as it removes every connection from the button's clicked
    // signal to this dialog.
    disconnect(ok, &QPushButton::clicked, this, nullptr);
    connect(ok, &QPushButton::clicked, this, &CSetupInfoDlg::OnBnClickedOk);
    OnRadioChosen(m_wifiRadio, this, [this] { OnBnClickedWifi(); });
    OnRadioChosen(m_3GRadio, this, [this] { OnBnClicked3G(); });
    OnRadioChosen(m_fixedIPRadio, this, [this] { OnBnClickedFixedIP(); });
}

void CSetupInfoDlg::OnInitDialog()
{
    m_wifiRadio->setChecked(true);
    // Called directly as well, so that the fields and flags are set even if the radio was checked
    // already and no toggle came.
    OnBnClickedWifi();
    m_parlourTypeEdit->setFocus();
}

void CSetupInfoDlg::DisableUserNo()
{
    // The text has to be read before clear() empties the field; OnBnClicked3G puts it back.
    m_strUserNo = m_userNoEdit->text();
    m_userNoEdit->setEnabled(false);
    m_userNoEdit->clear();
}

void CSetupInfoDlg::DisableAddress()
{
    m_strAddress = m_addressCtrl->Text();
    m_addressCtrl->setEnabled(false);
    m_addressCtrl->ClearAddress();
}

void CSetupInfoDlg::OnBnClickedWifi()
{
    // Unchecking the other radios does not run their handlers: OnRadioChosen acts on a toggle only
    // when it checks the button.
    m_3GRadio->setChecked(false);
    m_fixedIPRadio->setChecked(false);
    m_b3G = false;
    m_bFixedIP = false;
    DisableUserNo();
    DisableAddress();
}

void CSetupInfoDlg::OnBnClicked3G()
{
    m_wifiRadio->setChecked(false);
    m_fixedIPRadio->setChecked(false);
    m_b3G = true;
    m_bFixedIP = false;
    m_userNoEdit->setEnabled(true);
    // A number typed under 3G comes back here: enter 123, choose Wifi, then 3G again, and the
    // field shows 123.
    m_userNoEdit->setText(m_strUserNo);
    DisableAddress();
}

void CSetupInfoDlg::OnBnClickedFixedIP()
{
    m_wifiRadio->setChecked(false);
    m_3GRadio->setChecked(false);
    m_b3G = false;
    m_bFixedIP = true;
    DisableUserNo();
    m_strAddress = m_addressCtrl->Text();
    m_addressCtrl->setEnabled(true);
    // Unlike the user number, the address is not put back: the field is emptied whenever this
    // option is chosen.
    m_addressCtrl->ClearAddress();
}

void CSetupInfoDlg::OnBnClickedOk()
{
    // Zero means no address in the check below, so a value left by an earlier refused OK is
    // dropped first.
    m_dwAddress = 0;
    m_strParlourType = m_parlourTypeEdit->text();
    m_strUserNo = m_userNoEdit->text();
    m_strAddress = m_addressCtrl->Text();
    m_addressCtrl->GetAddress(m_dwAddress);
    // Text without a leading number counts as no user number: "abc" and "0" are cleared, while
    // "12ab" reads as 12 and is kept whole.
    if (ReadInt(m_strUserNo) == 0) {
        m_userNoEdit->clear();
        m_strUserNo = m_userNoEdit->text();
    }
    // Wifi needs the parlour type alone. A refusal returns without accept(), so the dialog stays
    // open for correction.
    if (m_strParlourType.isEmpty() || (m_b3G && m_strUserNo.isEmpty()) || (m_bFixedIP && m_dwAddress == 0)) {
        ShowBox("Please enter data for all the required fields", BoxIcon::Plain, BoxButtons::Ok, kProgramTitle);
        return;
    }
    accept();
}
