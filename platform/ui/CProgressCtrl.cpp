/*
 * Holds range and position itself and hands both to QProgressBar through Show after each change.
 */
#include "CProgressCtrl.h"

#include <algorithm>
#include <cstdint>

CProgressCtrl::CProgressCtrl(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    Show();
}

void CProgressCtrl::SetRange(int lower, int upper)
{
    // The cut wraps: 40000 becomes -25536.
    SetRange32(static_cast<int16_t>(lower), static_cast<int16_t>(upper));
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // std::clamp needs ordered bounds; with upper below lower the position becomes lower.
    m_position = std::clamp(m_position, lower, std::max(lower, upper));
    Show();
}

void CProgressCtrl::SetPos(int position)
{
    m_position = std::clamp(position, m_lower, std::max(m_lower, m_upper));
    Show();
}

void CProgressCtrl::Show()
{
    if (m_upper <= m_lower) {
        setRange(0, 1);
        setValue(0);
        return;
    }
    setRange(m_lower, m_upper);
    setValue(m_position);
}
