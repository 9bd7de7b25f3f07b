#pragma once

#include "scanning/TypeAheadState.h"

#include <QObject>

class QComboBox;

// The type-ahead's view of an editable supplier combo box: cp1252 text, positions in bytes,
// which are the characters of the edit field since every cp1252 byte is one character. It lives
// as long as the combo and watches the user's input to it, so it can tell how the field stood
// before each edit. As the system's drop-down combo does, a row picked from the list leaves its
// text selected, so the next key replaces it.
class SupplierCombo : public QObject, public TypeAheadCombo {
    Q_OBJECT
public:
    explicit SupplierCombo(QComboBox& combo);

    std::string GetEditText() const override;
    EditField GetFieldBeforeEdit() const override;
    void SetEditText(const std::string& text) override;
    int GetCount() const override;
    int32_t GetItemData(int row) const override;
    void SetCurSel(int row) override;
    void SetEditSel(int start, int end) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditField Field() const;

    QComboBox& m_combo;
    EditField m_beforeEdit;
};
