/*
 * An IPv4 address control made of four line edits with dots between them. Typing passes through
 * eventFilter, which handles the dot and backspace across fields, and then OnFieldEdited, which
 * limits the value and moves on. The texts of the fields are the only state; the other methods
 * read or write them directly.
 */
#include "IpAddressCtrl.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

IpAddressCtrl::IpAddressCtrl(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        // Admits digits only, or nothing; values from 256 to 999 get through and are cut in
        // OnFieldEdited.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), field));
        field->installEventFilter(this);
        // textEdited reports the user's edits but not setText, so filling the fields from code
        // does not move the focus.
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnFieldEdited(i); });
        layout->addWidget(field, 1);
        m_fields[static_cast<size_t>(i)] = field;
    }
    // Focus given to the control as a whole lands in the first field.
    setFocusProxy(m_fields[0]);
}

void IpAddressCtrl::OnFieldEdited(int index)
{
    QLineEdit* field = m_fields[static_cast<size_t>(index)];
    if (field->text().toInt() > 255)
        field->setText(QStringLiteral("255"));
    // Checked after the cut, so 999 becomes 255 and moves on. A shorter number such as 25 waits
    // for a dot or a tab.
    if (field->text().size() == 3 && index < 3)
        FocusField(index + 1);
}

void IpAddressCtrl::FocusField(int index)
{
    QLineEdit* field = m_fields[static_cast<size_t>(index)];
    field->setFocus();
    // With the old number selected, the next digit replaces it.
    field->selectAll();
}

bool IpAddressCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    // The filter is installed on the four fields only, so the search finds one of them.
    const int index = static_cast<int>(std::find(m_fields.begin(), m_fields.end(), watched) - m_fields.begin());
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() == QStringLiteral(".")) {
        if (index < 3 && !m_fields[static_cast<size_t>(index)]->text().isEmpty())
            FocusField(index + 1);
        // The dot is swallowed even when the focus stays, in an empty field or the last one.
        return true;
    }
    if (key->key() == Qt::Key_Backspace && index > 0 && m_fields[static_cast<size_t>(index)]->cursorPosition() == 0) {
        // Back into the previous field with the cursor at its end, so the next backspace deletes there.
        QLineEdit* previous = m_fields[static_cast<size_t>(index - 1)];
        previous->setFocus();
        previous->end(false);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

QString IpAddressCtrl::Text() const
{
    QStringList parts;
    for (const QLineEdit* field : m_fields)
        parts << QString::number(field->text().toInt());
    return parts.join(QLatin1Char('.'));
}

void IpAddressCtrl::SetText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // Missing or empty parts leave their field blank and parts after the fourth are ignored:
        // "10.0.300" fills 10, 0 and 255 and blanks the last.
        const bool given = text.size() > 0 && i < static_cast<size_t>(parts.size()) && !parts[qsizetype(i)].isEmpty();
        m_fields[i]->setText(given ? QString::number(std::min(parts[qsizetype(i)].toInt(), 255)) : QString());
    }
}

int IpAddressCtrl::GetAddress(uint32_t& address) const
{
    address = 0;
    int filled = 0;
    for (const QLineEdit* field : m_fields) {
        address = (address << 8) | static_cast<uint32_t>(field->text().toInt());
        if (!field->text().isEmpty())
            ++filled;
    }
    return filled;
}

void IpAddressCtrl::ClearAddress()
{
    for (QLineEdit* field : m_fields)
        field->clear();
}

bool IpAddressCtrl::IsBlank() const
{
    return std::all_of(m_fields.begin(), m_fields.end(), [](const QLineEdit* field) { return field->text().isEmpty(); });
}
