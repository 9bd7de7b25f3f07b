/*
 * Tracks a run of linked scans by moving three indices and a vector of check marks together. Skip
 * opens a one-page run, Join and Unjoin grow and shrink it at its end, and Buttons works out from
 * the same indices what is enabled. Mark ignores rows outside the vector, which lets the indices
 * run past the loaded scans.
 */
#include "linker/LinkState.h"

namespace {
// The host may step without bound; the index wraps as a 32-bit integer would, without overflow.
int32_t Step(int32_t index, int32_t delta)
{
    // Unsigned addition wraps by definition, so 2147483647 plus 1 gives -2147483648 rather than
    // undefined signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(index) + static_cast<uint32_t>(delta));
}
}

void LinkState::Load(int32_t scanCount)
{
    m_checked.assign(static_cast<size_t>(scanCount > 0 ? scanCount : 0), false);
    m_nCurrent = m_nLastLinked = m_nFirstLinked = 0;
    m_bStarted = false;
}

void LinkState::ClearScans()
{
    m_checked.clear();
    m_nCurrent = 0;
    m_nFirstLinked = 0;
}

void LinkState::Skip()
{
    const int32_t old = m_nCurrent;
    UncheckAll();
    Mark(old, true);
    m_nCurrent = Step(old, 1);
    m_nLastLinked = old;
    m_nFirstLinked = old;
    m_bStarted = true;
}

void LinkState::Join()
{
    if (m_bStarted) {
        // Marked before current moves on, because current is the page being joined.
        Mark(m_nCurrent, true);
        m_nLastLinked = Step(m_nLastLinked, 1);
    }
    m_nCurrent = Step(m_nCurrent, 1);
}

bool LinkState::Unjoin()
{
    if (!m_bStarted) {
        m_nCurrent = Step(m_nCurrent, -1);
        return true;
    }
    // With first linked 2, current 4 drops to 3 and row 3 is unchecked; current 3 is refused,
    // since 2 <= 2.
    if (Step(m_nCurrent, -1) <= m_nFirstLinked)
        return false;
    m_nCurrent = Step(m_nCurrent, -1);
    m_nLastLinked = Step(m_nLastLinked, -1);
    Mark(m_nCurrent, false);
    return true;
}

void LinkState::Reset()
{
    m_nCurrent = m_nLastLinked = m_nFirstLinked = 0;
    m_bStarted = false;
    UncheckAll();
}

bool LinkState::IsChecked(int32_t row) const
{
    return row >= 0 && row < ScanCount() && m_checked[static_cast<size_t>(row)];
}

std::vector<int32_t> LinkState::CheckedRows() const
{
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < ScanCount(); ++row)
        if (m_checked[static_cast<size_t>(row)])
            rows.push_back(row);
    return rows;
}

LinkButtons LinkState::Buttons() const
{
    const int32_t n = ScanCount();
    LinkButtons b;
    b.commit = b.reset = b.del = b.done = n > 0;
    if (n >= 2) {
        // The same limit Unjoin puts on a started range: two pages or more.
        b.unjoin = m_nCurrent > Step(m_nFirstLinked, 1);
        b.join = m_nCurrent != n;
    }
    b.skip = m_nCurrent != n;
    return b;
}

void LinkState::Mark(int32_t row, bool checked)
{
    if (row >= 0 && row < ScanCount())
        m_checked[static_cast<size_t>(row)] = checked;
}

void LinkState::UncheckAll()
{
    m_checked.assign(m_checked.size(), false);
}

std::string FormatControlState(const LinkButtons& buttons, const std::string& unjoinCaption,
                               const std::string& joinCaption)
{
    return "CONTROL_STATE:" + std::to_string(buttons.unjoin ? 1 : 0) + unjoinCaption + ";"
           + std::to_string(buttons.join ? 1 : 0) + joinCaption + ";" + std::to_string(buttons.skip ? 1 : 0) + ";"
           + std::to_string(buttons.commit ? 1 : 0) + ";" + std::to_string(buttons.reset ? 1 : 0);
}

std::vector<LinkStep> DeleteReplaySteps(int32_t current, int32_t firstLinked)
{
    std::vector<LinkStep> steps;
    // Current 5 and first linked 2 give Skip, Skip, Join; run after one Skip at scan 0, they end
    // with current 4 and first linked 2. The 64-bit subtraction cannot overflow.
    for (int64_t i = 0; i <= int64_t(current) - 3; ++i)
        steps.push_back(i < firstLinked ? LinkStep::Skip : LinkStep::Join);
    return steps;
}
