#pragma once

#include <QProgressBar>

// A progress bar with the framework control's arithmetic: a 16-bit range whose bounds are cut to
// 16 bits, a 32-bit one, and positions held inside the range. A range with no span (upper not
// above lower) shows an empty bar instead of the busy indicator Qt would show.
class CProgressCtrl : public QProgressBar {
public:
    explicit CProgressCtrl(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    void SetRange32(int lower, int upper);
    void SetPos(int position);

    int GetPos() const { return m_position; }
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }

private:
    void Show();

    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
};
