#pragma once

#include "scanning/TypeAheadState.h"

class QComboBox;

// The type-ahead's view of an editable supplier combo box: cp1252 text, positions in bytes,
// which are the characters of the edit field since every cp1252 byte is one character.
class SupplierCombo : public TypeAheadCombo {
public:
    explicit SupplierCombo(QComboBox& combo) : m_combo(combo) {}

    std::string GetEditText() const override;
    void SetEditText(const std::string& text) override;
    int GetCount() const override;
    int32_t GetItemData(int row) const override;
    void SetCurSel(int row) override;
    void SetEditSel(int start, int end) override;

private:
    QComboBox& m_combo;
};
