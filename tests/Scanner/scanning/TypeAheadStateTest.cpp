/*
 * Replays keystrokes against the supplier type-ahead without a window and checks the field after
 * every key. Each key goes through a fake edit field first; only when the text was edited does the
 * type-ahead step run, reading the new text and the field as it was before the edit, then
 * rewriting text and selection. The table cases share one supplier list, and each lists the
 * expected text, selection and chosen id key by key. Keys that merely move the caret or select
 * leave the last chosen id standing. A final test covers a supplier that the map holds but the
 * combo does not.
 */
#include "scanning/TypeAheadState.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
// The combo's edit field as a user edits it: a keystroke replaces the selection, or goes in at
// the caret; a backspace removes the selection or the byte before the caret. Some keys only
// move the caret or select.
constexpr char kSelectAll = '\x01';  // Ctrl+A
// Control codes stand for keys that carry no character, so one string can spell a whole typing
// sequence with one char per key.
constexpr char kEnd = '\x05';
constexpr char kShiftHome = '\x02';  // from the end: selects everything

// Keeps the text and one selection as byte offsets, start not after end; the two are equal when
// there is just a caret.
class FakeCombo : public TypeAheadCombo {
public:
    explicit FakeCombo(std::vector<std::pair<std::string, int32_t>> rows) : m_rows(std::move(rows)) {}

    std::string GetEditText() const override { return m_text; }
    // The field as it stood when the last editing key arrived. After "ob", Ctrl+A, "k" it holds
    // the full row with 0 to 19 selected, while GetEditText gives "k"; the pair shows that the
    // whole text was replaced.
    EditField GetFieldBeforeEdit() const override { return m_beforeEdit; }
    void SetEditText(const std::string& text) override
    {
        m_text = text;
        m_selStart = m_selEnd = static_cast<int>(text.size());
    }
    int GetCount() const override { return static_cast<int>(m_rows.size()); }
    int32_t GetItemData(int row) const override { return m_rows[row].second; }
    // Puts the caret at the end of the row's text, so a highlight has to be set after the row is
    // chosen or it is lost. The row must be a valid index.
    void SetCurSel(int row) override { SetEditText(m_rows[row].first); }
    void SetEditSel(int start, int end) override
    {
        m_selStart = start;
        m_selEnd = end;
    }

    // Whether the key edited the text, as only an edit reaches the type-ahead.
    bool Press(char key)
    {
        const int length = static_cast<int>(m_text.size());
        switch (key) {
        case kSelectAll:
            SetEditSel(0, length);
            return false;
        case kEnd:
            SetEditSel(length, length);
            return false;
        // The selection's end serves as the fixed end, so the whole text is selected only when the
        // caret was at the end before.
        case kShiftHome:
            SetEditSel(0, m_selEnd);
            return false;
        }
        // Must be taken before the text changes. Keys that only select return earlier, so their
        // selection is seen here at the next edit.
        m_beforeEdit = {m_text, m_selStart, m_selEnd};
        int start = m_selStart, end = m_selEnd;
        // With a selection, backspace removes just that and start stays put. The clamp keeps a
        // backspace at the start of the field from giving substr a negative position.
        if (start == end && key == '\b')
            start = std::max(0, start - 1);
        const std::string inserted = key == '\b' ? std::string() : std::string(1, key);
        // The raw edit, before the type-ahead corrects it: "z" over the highlighted "Ke" of "KER
        // Kerry Agri" (4 to 6) gives "KER zrry Agri" with the caret at 5, which Step then has to
        // turn into "KEZ".
        m_text = m_text.substr(0, start) + inserted + m_text.substr(end);
        m_selStart = m_selEnd = start + static_cast<int>(inserted.size());
        return true;
    }

    int SelStart() const { return m_selStart; }
    int SelEnd() const { return m_selEnd; }

private:
    std::vector<std::pair<std::string, int32_t>> m_rows;
    std::string m_text;
    int m_selStart = 0, m_selEnd = 0;
    EditField m_beforeEdit;
};

Supplier Make(int32_t id, const std::string& seq, const std::string& ref, const std::string& name)
{
    Supplier s;
    s.NAID = id;
    s.NASeq = seq;
    s.NAUserRef = ref;
    s.NABusName = name;
    return s;
}

// cp1252 text: \xD6 is O with diaeresis, \xF6 its lower case.
const std::vector<Supplier> kSuppliers = {
    Make(5, "A", "MC1", "Zeta Haulage"),
    Make(2, "B", "KER", "Kerry Agri"),
    Make(3, "C", "AGR7", "Agri Supplies"),
    Make(1, "D", "OBF01", "O'Brien Feeds"),
    Make(4, "E", "MCD", "McDonald Vets"),
    Make(6, "F", "\xD6ko", "\xD6kohof Nord"),
};

// The field and choice after one key, selecting keys included. Offsets count bytes from 0, the end
// is exclusive, and chosen is 0 when no supplier is selected.
struct Expect {
    std::string text;
    int selStart, selEnd;
    int32_t chosen;
};

struct Case {
    const char* name;
    std::string keys;
    std::vector<Expect> after;  // one per key
};

// A hex escape takes in every hex digit that follows it, so a key code directly before a digit or
// a letter from a to f needs a split literal: "\x01b" is one char, not Ctrl+A and b.
const std::vector<Case> kCases = {
    {"OneCharacterNeverSearches", "k", {{"k", 1, 1, 0}}},
    {"TwoUnmatchedLettersTurnUpperCase", "zq", {{"z", 1, 1, 0}, {"ZQ", 2, 2, 0}}},
    {"BusinessNameStartHighlightsTypedLetters", "ke", {{"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2}}},
    {"UserReferenceStartHighlightsCompletion", "ob", {{"o", 1, 1, 0}, {"OBF01 O'Brien Feeds", 2, 19, 1}}},
    {"NextCharacterExtendsSearchText", "obf", {{"o", 1, 1, 0}, {"OBF01 O'Brien Feeds", 2, 19, 1},
                                               {"OBF01 O'Brien Feeds", 3, 19, 1}}},
    {"ShortTextInsideNameDoesNotMatch", "gri", {{"g", 1, 1, 0}, {"GR", 2, 2, 0}, {"GRI", 3, 3, 0}}},
    {"FourCharactersMatchInsideName", "rien", {{"r", 1, 1, 0}, {"RI", 2, 2, 0}, {"RIE", 3, 3, 0},
                                               {"OBF01 O'Brien Feeds", 9, 13, 1}}},
    {"FourCharactersMatchInsideRow", "bf01", {{"b", 1, 1, 0}, {"BF", 2, 2, 0}, {"BF0", 3, 3, 0},
                                              {"OBF01 O'Brien Feeds", 1, 5, 1}}},
    {"EarlierSupplierInMapOrderWins", "agri", {{"a", 1, 1, 0}, {"AGR7 Agri Supplies", 5, 7, 3},
                                               {"AGR7 Agri Supplies", 5, 8, 3},
                                               {"KER Kerry Agri", 10, 14, 2}}},
    {"BusinessNameHidesRowStart", "mc", {{"m", 1, 1, 0}, {"MCD McDonald Vets", 4, 6, 4}}},
    {"BackspaceOverHighlightDropsLastSearchCharacter", "ke\b", {{"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2},
                                                              {"K", 1, 1, 0}}},
    {"BackspaceOverCompletion", "obf\b", {{"o", 1, 1, 0}, {"OBF01 O'Brien Feeds", 2, 19, 1},
                                          {"OBF01 O'Brien Feeds", 3, 19, 1}, {"OB", 2, 2, 0}}},
    {"LaggingTypedTextOnlyCatchesUp", "kezyx", {{"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2},
                                                {"KEZ", 3, 3, 0}, {"KEZy", 4, 4, 0}, {"KEZYX", 5, 5, 0}}},
    {"PositionsCountBytesOfTheCodePage", "\xF6k", {{"\xF6", 1, 1, 0}, {"\xD6ko \xD6kohof Nord", 4, 6, 6}}},
    // What the user selects and replaces starts a new search; deleting it searches nothing.
    {"SelectAllOverCompletionThenTypeSearchesAfresh", "ob\x01ke",
     {{"o", 1, 1, 0}, {"OBF01 O'Brien Feeds", 2, 19, 1}, {"OBF01 O'Brien Feeds", 0, 19, 1}, {"k", 1, 1, 0},
      {"KER Kerry Agri", 4, 6, 2}}},
    {"SelectAllOverMatchedLettersThenTypeSearchesAfresh", "ke\x01ob",
     {{"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2}, {"KER Kerry Agri", 0, 14, 2}, {"o", 1, 1, 0},
      {"OBF01 O'Brien Feeds", 2, 19, 1}}},
    {"EndThenShiftHomeThenTypeSearchesAfresh", "ob\x05\x02ke",
     {{"o", 1, 1, 0}, {"OBF01 O'Brien Feeds", 2, 19, 1}, {"OBF01 O'Brien Feeds", 19, 19, 1},
      {"OBF01 O'Brien Feeds", 0, 19, 1}, {"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2}}},
    {"SelectAllAfterNoMatchThenTypeSearchesAfresh", "zq\x01ke",
     {{"z", 1, 1, 0}, {"ZQ", 2, 2, 0}, {"ZQ", 0, 2, 0}, {"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2}}},
    {"SelectAllThenBackspaceEmptiesTheField", "ob\x01\bke",
     {{"o", 1, 1, 0}, {"OBF01 O'Brien Feeds", 2, 19, 1}, {"OBF01 O'Brien Feeds", 0, 19, 1}, {"", 0, 0, 0},
      {"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2}}},
    // The caret moved off the highlighted completion: the key goes in at the caret, plain typed text.
    {"TypingAtTheEndOfAMatchedRowIsPlainText", "ke\x05x",
     {{"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2}, {"KER Kerry Agri", 14, 14, 2},
      {"KER KERRY AGRIX", 15, 15, 0}}},
    {"BackspaceAtTheEndOfAMatchedRowOnlyDeletes", "ke\x05\b",
     {{"k", 1, 1, 0}, {"KER Kerry Agri", 4, 6, 2}, {"KER Kerry Agri", 14, 14, 2}, {"KER Kerry Agr", 13, 13, 0}}},
};

// Makes GoogleTest show the case name in its output instead of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class TypeAheadTable : public ::testing::TestWithParam<Case> {};

TEST_P(TypeAheadTable, EachKeystroke)
{
    SupplierMap suppliers;
    std::vector<std::pair<std::string, int32_t>> rows;
    for (const Supplier& s : kSuppliers)
        StoreSupplier(suppliers, s);
    // Rows follow the map's order, not that of the list above. Reference, one space and name make
    // up the row text, so in "KER Kerry Agri" the name starts at 4, which the expected highlights
    // rely on.
    for (const auto& [key, s] : suppliers)
        rows.emplace_back(s.NAUserRef + " " + s.NABusName, s.NAID);
    FakeCombo combo(rows);
    TypeAheadState typeAhead;

    const Case& c = GetParam();
    // Guards the indexing of the expectations below and catches a key string whose escapes
    // swallowed a letter.
    ASSERT_EQ(c.keys.size(), c.after.size());
    int32_t chosen = 0;
    for (size_t i = 0; i < c.keys.size(); ++i) {
        // Ctrl+A, End and Shift+Home skip the step, so the id from the previous key is expected
        // again.
        if (combo.Press(c.keys[i]))
            chosen = typeAhead.Step(combo, suppliers);
        // The index counts from 0: "after key 2" is the third key.
        SCOPED_TRACE("after key " + std::to_string(i));
        EXPECT_EQ(combo.GetEditText(), c.after[i].text);
        EXPECT_EQ(combo.SelStart(), c.after[i].selStart);
        EXPECT_EQ(combo.SelEnd(), c.after[i].selEnd);
        EXPECT_EQ(chosen, c.after[i].chosen);
    }
}

// The case name becomes part of the test name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Keys, TypeAheadTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "ke" finds Kerry Agri in the map, as in the table, but the combo has no row with its id. The
// result must be 0, and no row may be selected, since the fake would index an empty vector. The
// first step's result is dropped because one letter does not search yet.
TEST(TypeAheadState, RowMissingFromComboChoosesNothing)
{
    SupplierMap suppliers;
    StoreSupplier(suppliers, Make(2, "B", "KER", "Kerry Agri"));
    FakeCombo combo({});
    TypeAheadState typeAhead;
    combo.Press('k');
    typeAhead.Step(combo, suppliers);
    combo.Press('e');
    EXPECT_EQ(typeAhead.Step(combo, suppliers), 0);
}
}
