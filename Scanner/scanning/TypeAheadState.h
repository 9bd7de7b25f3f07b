#pragma once

#include "suppliers/Supplier.h"

#include <cstdint>
#include <string>

// The supplier combo as the type-ahead sees it: an edit field of cp1252 text over rows that
// carry a supplier id. Positions are byte offsets of that text.
class TypeAheadCombo {
public:
    // The edit field's text and its selection [selStart, selEnd); an empty one is the caret.
    struct EditField {
        std::string text;
        int selStart = 0;
        int selEnd = 0;
    };

    virtual ~TypeAheadCombo() = default;
    virtual std::string GetEditText() const = 0;
    // The field as it stood just before the edit now being handled.
    virtual EditField GetFieldBeforeEdit() const = 0;
    virtual void SetEditText(const std::string& text) = 0;
    virtual int GetCount() const = 0;
    virtual int32_t GetItemData(int row) const = 0;
    // Selects the row; its text becomes the edit text.
    virtual void SetCurSel(int row) = 0;
    virtual void SetEditSel(int start, int end) = 0;
};

// Incremental supplier search run after every edit of the combo's text: from two typed
// characters on it finds a supplier whose business name, or whose whole row text (user
// reference, blank, business name), contains the search text, selects that row and highlights
// part of it.
class TypeAheadState {
public:
    // One step; the supplier id chosen, 0 for none.
    int32_t Step(TypeAheadCombo& combo, const SupplierMap& suppliers);
    // The program itself put text into the field: what is there counts as typed, with no
    // search behind it, so the next key neither extends nor shortens an old match.
    void Restart(const TypeAheadCombo& combo);

    std::string m_strTyped;    // the edit text after the previous step; may lag behind it
    std::string m_strMatched;  // the upper-cased search text of the last match
    int32_t m_nSelStart = -1;  // start of the part the last match highlighted; -1 = none pending
    int32_t m_nSelEnd = -1;    // its end

private:
    struct Hit {
        int32_t id = 0;
        int32_t start = -1;
        int32_t end = -1;
    };
    bool IsOwnSelection(const TypeAheadCombo::EditField& field) const;
    void TakeUserSelection(const TypeAheadCombo::EditField& field);
    int32_t ForgetLastSearchCharacter(TypeAheadCombo& combo, int32_t typedCount);
    static Hit FindSupplier(const std::string& query, const SupplierMap& suppliers);
    int32_t SelectHit(TypeAheadCombo& combo, const std::string& query, const Hit& hit);
};
