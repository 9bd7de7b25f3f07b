#include "scanning/SupplierCombo.h"

#include "Cp1252.h"

#include <QComboBox>
#include <QLineEdit>

std::string SupplierCombo::GetEditText() const
{
    return QStringToCp1252(m_combo.currentText());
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
