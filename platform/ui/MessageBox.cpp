/*
 * Shows a modal question or notice through QMessageBox and gives the answer as a Windows result
 * code. The box's own enums are translated to Qt's on the way in, and Qt's button is translated
 * back on the way out. A handler, once set, takes the call before a Qt box is built and its return
 * value is passed on unchanged.
 */
#include "MessageBox.h"

#include "AppInfo.h"
#include "Cp1252.h"

#include <QMessageBox>

namespace {
BoxHandler& Handler()
{
    // Built at the first call, so a handler can be set even while other statics are still being
    // initialised.
    static BoxHandler handler;
    return handler;
}

QMessageBox::Icon ToQtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Stop: return QMessageBox::Critical;
    case BoxIcon::Exclamation: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Plain: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

ButtonSet ToQtButtons(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::OkCancel: return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok};
    case BoxButtons::YesNo: return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
    case BoxButtons::YesNoCancel:
        return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes};
    case BoxButtons::RetryCancel: return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry};
    case BoxButtons::Ok: break;
    }
    return {QMessageBox::Ok, QMessageBox::Ok};
}

int ToResult(int qtButton)
{
    switch (qtButton) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    // Cancel lands here, and so does a result that stands for no button.
    default: return IDCANCEL;
    }
}
}

int ShowBox(const std::string& text, BoxIcon icon, BoxButtons buttons, const std::string& title)
{
    const QString shownTitle = title.empty() ? QString::fromStdString(ExecutableName()) : Cp1252ToQString(title);
    if (Handler())
        return Handler()(text, icon, buttons, QStringToCp1252(shownTitle));
    QMessageBox box(ToQtIcon(icon), shownTitle, Cp1252ToQString(text));
    // Without this Qt would guess the format and could render text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    const ButtonSet set = ToQtButtons(buttons);
    box.setStandardButtons(set.buttons);
    box.setDefaultButton(set.defaultButton);
    // Escape then answers IDNO, as this box has no Cancel to give.
    if (buttons == BoxButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    return ToResult(box.exec());
}

void SetBoxHandler(BoxHandler handler)
{
    Handler() = std::move(handler);
}
