#include "scanning/SupplierCombo.h"

#include "Cp1252.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace {
// The events through which the user edits the field: keys (the combo hands its field the
// editing ones), input methods, drops, a middle-button paste and the context menu's commands.
bool CanEdit(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}
}

SupplierCombo::SupplierCombo(QComboBox& combo) : QObject(&combo), m_combo(combo)
{
    m_beforeEdit = Field();
    m_combo.installEventFilter(this);
    m_combo.lineEdit()->installEventFilter(this);
    connect(&m_combo, &QComboBox::activated, m_combo.lineEdit(), &QLineEdit::selectAll);
}

std::string SupplierCombo::GetEditText() const
{
    return QStringToCp1252(m_combo.currentText());
}

TypeAheadCombo::EditField SupplierCombo::GetFieldBeforeEdit() const
{
    return m_beforeEdit;
}

void SupplierCombo::SetEditText(const std::string& text)
{
    m_combo.setEditText(Cp1252ToQString(text));
}

int SupplierCombo::GetCount() const
{
    return m_combo.count();
}

int32_t SupplierCombo::GetItemData(int row) const
{
    return m_combo.itemData(row).toInt();
}

void SupplierCombo::SetCurSel(int row)
{
    m_combo.setCurrentIndex(row);
    // Selecting the row that is already current leaves the typed text in the field.
    m_combo.setEditText(m_combo.itemText(row));
}

void SupplierCombo::SetEditSel(int start, int end)
{
    if (start == end)
        m_combo.lineEdit()->setCursorPosition(start);
    else
        m_combo.lineEdit()->setSelection(start, end - start);
}

bool SupplierCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (CanEdit(*event))
        m_beforeEdit = Field();
    return QObject::eventFilter(watched, event);
}

TypeAheadCombo::EditField SupplierCombo::Field() const
{
    const QLineEdit& edit = *m_combo.lineEdit();
    const int caret = edit.cursorPosition();
    if (!edit.hasSelectedText())
        return {GetEditText(), caret, caret};
    return {GetEditText(), edit.selectionStart(), edit.selectionEnd()};
}
