#pragma once

#include <QFrame>

#include <array>
#include <cstdint>

class QLineEdit;

// The IPv4 address control: four fields of 0-255 in one edit-like frame. Typing '.' or a third
// digit moves on to the next field. A blank field reads as 0, so a blank control's text is
// "0.0.0.0" and its number 0.
class IpAddressCtrl : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressCtrl(QWidget* parent = nullptr);

    // "a.b.c.d"
    QString Text() const;
    // Dotted text into the fields; an empty text blanks them all.
    void SetText(const QString& text);
    // The address as a number (first field in the high byte); returns how many fields are not blank.
    int GetAddress(uint32_t& address) const;
    void ClearAddress();
    bool IsBlank() const;

    // The field edits, for tests that type into them.
    QLineEdit* Field(int index) const { return m_fields[static_cast<size_t>(index)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFieldEdited(int index);
    void FocusField(int index);

    std::array<QLineEdit*, 4> m_fields {};
};
