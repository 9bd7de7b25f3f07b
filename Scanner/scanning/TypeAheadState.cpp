#include "scanning/TypeAheadState.h"

#include "Cp1252.h"

namespace {
constexpr size_t kMinSearchLength = 2;
// Shorter search texts match only at the start of a name or row.
constexpr size_t kMinInnerMatchLength = 4;

int32_t Length(const std::string& text)
{
    return static_cast<int32_t>(text.size());
}

// The first count bytes; none for a negative count, all when count passes the end.
std::string Left(const std::string& text, int32_t count)
{
    return count <= 0 ? std::string() : text.substr(0, static_cast<size_t>(count));
}

// From position first to the end; from 0 for a negative position, nothing past the end.
std::string Mid(const std::string& text, int32_t first)
{
    first = std::max(first, 0);
    return first >= Length(text) ? std::string() : text.substr(static_cast<size_t>(first));
}

std::string Mid(const std::string& text, int32_t first, int32_t count)
{
    return Left(Mid(text, first), count);
}

// Where query lies in text when it counts as a match: at the start always, inside only for
// long enough queries; -1 otherwise.
int32_t MatchPosition(const std::string& text, const std::string& query)
{
    const size_t p = text.find(query);
    if (p == 0 || (p != std::string::npos && query.size() >= kMinInnerMatchLength))
        return static_cast<int32_t>(p);
    return -1;
}
}

int32_t TypeAheadState::Step(TypeAheadCombo& combo, const SupplierMap& suppliers)
{
    const std::string typed = combo.GetEditText();
    const TypeAheadCombo::EditField field = combo.GetFieldBeforeEdit();
    if (!IsOwnSelection(field)) {
        TakeUserSelection(field);
        // Only deleted: the field holds what the user left, with no search behind it.
        if (typed.size() <= m_strTyped.size()) {
            m_strTyped = typed;
            return 0;
        }
    }
    if (m_nSelStart < 0 && typed.size() < m_strTyped.size()) {
        m_strTyped = typed;
        return 0;
    }
    // A completion that began at 0 counts as typed text up to its end, then the highlighted rest.
    if (m_nSelStart == 0) {
        m_nSelStart = m_nSelEnd;
        m_nSelEnd = Length(m_strTyped);
    }
    const std::string before = Left(m_strTyped, m_nSelStart);
    const std::string after = m_nSelEnd < 0 ? m_strTyped : Mid(m_strTyped, m_nSelEnd);
    const int32_t inserted = Length(typed) - Length(before) - Length(after);
    if (inserted <= 0)
        return ForgetLastSearchCharacter(combo, inserted);

    const std::string insertedText = Mid(typed, m_nSelStart, inserted);
    if (typed.size() < kMinSearchLength) {
        m_strTyped = typed;
        return 0;
    }
    const std::string query = UpperCp1252(m_nSelStart < 0 ? typed : m_strMatched + insertedText);
    m_nSelStart = -1;
    const Hit hit = FindSupplier(query, suppliers);
    if (hit.start < 0) {
        // What was typed turns upper-case; the typed text is not brought up to date.
        combo.SetEditText(query);
        combo.SetEditSel(Length(query), Length(query));
        return 0;
    }
    m_nSelStart = hit.start;
    m_nSelEnd = hit.end;
    return SelectHit(combo, query, hit);
}

void TypeAheadState::Restart(const TypeAheadCombo& combo)
{
    m_strTyped = combo.GetEditText();
    m_strMatched.clear();
    m_nSelStart = -1;
    m_nSelEnd = -1;
}

// Whether the field's selection before the edit is the one the last step left: the highlighted
// part of a match, or no selection at all when none is pending.
bool TypeAheadState::IsOwnSelection(const TypeAheadCombo::EditField& field) const
{
    if (m_nSelStart < 0)
        return field.selStart == field.selEnd;
    // A whole-row prefix match highlights its completion, any other match the matched letters.
    if (m_nSelStart == 0)
        return field.selStart == m_nSelEnd && field.selEnd == Length(m_strTyped);
    return field.selStart == m_nSelStart && field.selEnd == m_nSelEnd;
}

// The user moved the caret or selected text before this edit: the field as the user left it,
// less the selection, counts as plain typed text, so whatever replaced the selection starts a
// new search of its own instead of extending or shortening the last one.
void TypeAheadState::TakeUserSelection(const TypeAheadCombo::EditField& field)
{
    m_strTyped = Left(field.text, field.selStart) + Mid(field.text, field.selEnd);
    m_nSelStart = -1;
    m_nSelEnd = -1;
}

// Something was deleted: one backspace over a highlighted completion also takes the last
// search character away.
int32_t TypeAheadState::ForgetLastSearchCharacter(TypeAheadCombo& combo, int32_t typedCount)
{
    m_nSelStart = -1;
    m_strMatched = Left(m_strMatched, Length(m_strMatched) + typedCount - 1);
    combo.SetEditText(m_strMatched);
    m_strTyped = m_strMatched;
    combo.SetEditSel(Length(m_strMatched), Length(m_strMatched));
    return 0;
}

// Business names first; whole row texts only when no business name matched. The first
// supplier in map order wins each pass. Positions are those in the row text.
TypeAheadState::Hit TypeAheadState::FindSupplier(const std::string& query, const SupplierMap& suppliers)
{
    const int32_t length = Length(query);
    for (const auto& [key, supplier] : suppliers) {
        const int32_t p = MatchPosition(UpperCp1252(supplier.NABusName), query);
        if (p >= 0) {
            const int32_t start = Length(supplier.NAUserRef) + 1 + p;
            return {supplier.NAID, start, start + length};
        }
    }
    for (const auto& [key, supplier] : suppliers) {
        const int32_t p = MatchPosition(UpperCp1252(supplier.NAUserRef + " " + supplier.NABusName), query);
        if (p >= 0)
            return {supplier.NAID, p, p + length};
    }
    return {};
}

int32_t TypeAheadState::SelectHit(TypeAheadCombo& combo, const std::string& query, const Hit& hit)
{
    int32_t chosen = 0;
    for (int row = 0; row < combo.GetCount(); ++row) {
        if (combo.GetItemData(row) == hit.id) {
            combo.SetCurSel(row);
            chosen = hit.id;
            break;
        }
    }
    m_strTyped = combo.GetEditText();
    m_strMatched = query;
    // A whole-row prefix highlights the completion after it, any other match the matched letters.
    if (m_nSelStart != 0)
        combo.SetEditSel(m_nSelStart, m_nSelEnd);
    else
        combo.SetEditSel(m_nSelEnd, Length(m_strTyped));
    return chosen;
}
