#pragma once

#include <QDialog>
#include <QString>

#include <map>

// The main window: the sync dialog, dialog 102. Constructing it reads the nine state timeouts.
class CMobile_VantryDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 102;
    explicit CMobile_VantryDlg(QWidget* parent = nullptr);

    int DoModal() { return exec(); }

    // Timer id to the state's interval in ms, which is also its overrun limit.
    std::map<int, int> TimerIntervalMap;
    // Timer id to the state's name.
    std::map<int, QString> TimerNameMap;
    int m_nTimerTicks = 0;
};
