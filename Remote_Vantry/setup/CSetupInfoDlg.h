#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class IpAddressCtrl;
class QLineEdit;
class QRadioButton;

// The first-run dialog, dialog 129: the parlour type and how the parlour reaches the listener
// (Wifi broadcast, 3G lookup by user number, or a fixed address).
class CSetupInfoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 129;
    static constexpr int IDC_USER_NO = 1003;
    static constexpr int IDC_PARLOUR_TYPE = 1004;
    static constexpr int IDC_WIFI = 1005;
    static constexpr int IDC_3G = 1006;
    static constexpr int IDC_ADDRESS = 1011;
    static constexpr int IDC_FIXED_IP = 1012;

    explicit CSetupInfoDlg(QWidget* parent = nullptr);

    int DoModal() { return exec(); }

    QString GetParlourType() const { return m_strParlourType; }
    QString GetUserNo() const { return m_strUserNo; }
    QString GetAddress() const { return m_strAddress; }

    void OnBnClickedOk();
    void OnBnClickedWifi();
    void OnBnClicked3G();
    void OnBnClickedFixedIP();

    QString m_strParlourType;
    QString m_strUserNo;
    QString m_strAddress;
    uint32_t m_dwAddress = 0;
    bool m_b3G = false;
    bool m_bFixedIP = false;

    QLineEdit* m_parlourTypeEdit = nullptr;
    QLineEdit* m_userNoEdit = nullptr;
    QRadioButton* m_wifiRadio = nullptr;
    QRadioButton* m_3GRadio = nullptr;
    QRadioButton* m_fixedIPRadio = nullptr;
    IpAddressCtrl* m_addressCtrl = nullptr;

private:
    void DoDataExchange();
    void OnInitDialog();
    void ConnectHandlers();
    // Saves the field's text, then empties and disables it.
    void DisableUserNo();
    void DisableAddress();
};
