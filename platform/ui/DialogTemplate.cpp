/*
 * Turns a dialog template into live Qt widgets. BuildDialog sets the font, derives the dialog
 * units from it, and for each row has MakeControl create the widget, then places it and applies
 * the style bits. The dialog is the parent of each widget and so owns them; the returned map and
 * rowWidgets hold plain pointers that are valid only as long as the widgets. GetDlgItem finds a
 * control later by the object name given here.
 */
#include "DialogTemplate.h"

#include "CAnimateCtrl.h"
#include "CProgressCtrl.h"
#include "Cp1252.h"
#include "DialogUnits.h"
#include "IpAddressCtrl.h"
#include "LeftTextRadioButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace {
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// The object name ties BuildDialog to GetDlgItem: both must form it here, or lookups by id find
// nothing.
QString ControlName(int id)
{
    return QStringLiteral("control%1").arg(id);
}

QWidget* MakeButton(QDialog& dialog, const ControlTemplate& c, bool isDefault)
{
    auto* button = new QPushButton(Cp1252ToQString(c.text), &dialog);
    // As in a Windows dialog, Enter presses the push button that has the focus, and the default
    // button while another control has it.
    button->setAutoDefault(true);
    button->setDefault(isDefault);
    if (c.id == kIdOk)
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    else if (c.id == kIdCancel)
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
    return button;
}

QWidget* MakeLabel(QDialog& dialog, const ControlTemplate& c, Qt::Alignment align)
{
    QString text = Cp1252ToQString(c.text);
    // Drops each '&' that is not followed by another, because a plain label would show the
    // shortcut marks: "&Name" becomes "Name" and "A&&B" becomes "A&B". With kNoPrefix the text
    // stays as written.
    if (!(c.style & kNoPrefix))
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    auto* label = new QLabel(text, &dialog);
    // Without this Qt may take a text with tags in it for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align | Qt::AlignTop);
    label->setWordWrap(true);
    if (c.style & kSunken)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* MakeIcon(QDialog& dialog, const ControlTemplate& c, const QRect& rect)
{
    auto* label = new QLabel(&dialog);
    const QIcon icon(QString::fromLatin1(c.text));
    // An icon control shows the icon at its own size, 32 x 32.
    label->setPixmap(icon.pixmap(32, 32));
    // The label grows to at least 32 x 32 so that a smaller template row does not clip the icon; a
    // 20 x 40 row gives 32 x 40.
    label->resize(std::max(rect.width(), 32), std::max(rect.height(), 32));
    return label;
}

QWidget* MakeListView(QDialog& dialog, const ControlTemplate& c)
{
    auto* tree = new QTreeWidget(&dialog);
    // The rows form a flat list, so no room is kept for expand marks.
    tree->setRootIsDecorated(false);
    tree->setHeaderHidden(c.style & kNoColumnHeader);
    return tree;
}

QWidget* MakeEdit(QDialog& dialog, const ControlTemplate& c)
{
    auto* edit = new QLineEdit(Cp1252ToQString(c.text), &dialog);
    edit->setReadOnly(c.style & kReadOnly);
    // The pattern also matches an empty text, so the field can be cleared. The edit is the
    // validator's parent and deletes it.
    if (c.style & kNumber)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QWidget* MakeRadioButton(QDialog& dialog, const ControlTemplate& c)
{
    if (c.style & kLeftText)
        return new LeftTextRadioButton(Cp1252ToQString(c.text), &dialog);
    return new QRadioButton(Cp1252ToQString(c.text), &dialog);
}

// Each kind needs a case here that returns a widget, since BuildDialog uses the result without a
// null check. The null at the end is reached only by a value outside the enum.
QWidget* MakeControl(QDialog& dialog, const ControlTemplate& c, const QRect& rect)
{
    switch (c.kind) {
    case ControlKind::Icon: return MakeIcon(dialog, c, rect);
    case ControlKind::Text: return MakeLabel(dialog, c, Qt::AlignLeft);
    case ControlKind::CenterText: return MakeLabel(dialog, c, Qt::AlignHCenter);
    case ControlKind::Frame: {
        auto* frame = new QFrame(&dialog);
        frame->setFrameStyle((c.style & kSunken ? QFrame::Panel | QFrame::Sunken : QFrame::Box | QFrame::Plain));
        return frame;
    }
    case ControlKind::GroupBox: return new QGroupBox(Cp1252ToQString(c.text), &dialog);
    case ControlKind::PushButton: return MakeButton(dialog, c, false);
    case ControlKind::DefPushButton: return MakeButton(dialog, c, true);
    case ControlKind::CheckBox: return new QCheckBox(Cp1252ToQString(c.text), &dialog);
    case ControlKind::RadioButton: return MakeRadioButton(dialog, c);
    case ControlKind::Edit: return MakeEdit(dialog, c);
    case ControlKind::ComboBox: return new QComboBox(&dialog);
    case ControlKind::ListBox: return new QListWidget(&dialog);
    case ControlKind::ListView: return MakeListView(dialog, c);
    case ControlKind::IpAddress: return new IpAddressCtrl(&dialog);
    case ControlKind::Progress: return new CProgressCtrl(&dialog);
    case ControlKind::Animation: return new CAnimateCtrl(&dialog);
    }
    return nullptr;
}
}

ControlMap BuildDialog(QDialog& dialog, const DialogTemplate& tmpl, std::vector<QWidget*>* rowWidgets)
{
    const QFont font = DialogUnits::DialogFont(tmpl.pointSize);
    dialog.setFont(font);
    dialog.setWindowTitle(Cp1252ToQString(tmpl.caption));
    // The units come from the same font the dialog gets, so the controls' sizes follow the size of
    // their text.
    const DialogUnits units(font);
    dialog.resize(units.ToPixelsX(tmpl.width), units.ToPixelsY(tmpl.height));

    ControlMap controls;
    for (const ControlTemplate& c : tmpl.controls) {
        const QRect rect = units.ToPixels(c.x, c.y, c.width, c.height);
        QWidget* widget = MakeControl(dialog, c, rect);
        // Only moved, because MakeIcon has already chosen the size and setGeometry would undo it.
        if (c.kind == ControlKind::Icon)
            widget->move(rect.topLeft());
        else if (c.kind == ControlKind::ComboBox)
            // A combo box's template height is that of its dropped-down list, not of the box.
            widget->setGeometry(QRect(rect.topLeft(), QSize(rect.width(), widget->sizeHint().height())));
        else
            widget->setGeometry(rect);
        widget->setEnabled(!(c.style & kDisabled));
        // Set for visible controls too: a child added to a dialog already on screen stays hidden
        // until it is shown.
        widget->setVisible(!(c.style & kHidden));
        // A row without kTabStop keeps the policy of its widget class, so leaving the bit out does
        // not take a button out of the tab order.
        widget->setFocusPolicy((c.style & kTabStop) ? Qt::StrongFocus : widget->focusPolicy());
        // Many rows may share IDC_STATIC, so these get neither a name nor a map entry. If another
        // id is repeated, the map keeps the later widget.
        if (c.id != IDC_STATIC) {
            widget->setObjectName(ControlName(c.id));
            controls[c.id] = widget;
        }
        // Rows are appended, so an index equals the template row only if the vector came in empty.
        if (rowWidgets)
            rowWidgets->push_back(widget);
    }
    return controls;
}

QWidget* GetDlgItem(const QWidget& dialog, int id)
{
    // BuildDialog makes each control a direct child, and staying at that level keeps out controls
    // with the same id in a nested dialog.
    return dialog.findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}
