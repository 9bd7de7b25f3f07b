#pragma once

#include <QDialog>

#include <map>
#include <vector>

class QWidget;

enum class ControlKind {
    Icon,         // text: the icon's resource path
    Text,         // static text, left aligned
    CenterText,   // static text, centred
    Frame,        // a plain frame; placeholders for panes
    GroupBox,
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    Edit,
    ComboBox,     // drop-down list
    ListBox,
    ListView,     // report-style list
};

// Style bits of a control (the Windows styles the system relies on).
enum ControlStyle : unsigned {
    kNone = 0,
    kDisabled = 1u << 0,
    kHidden = 1u << 1,
    kNoPrefix = 1u << 2,     // '&' shows as itself
    kTabStop = 1u << 3,
    kGroup = 1u << 4,
    kReadOnly = 1u << 5,
    kBorder = 1u << 6,
    kSunken = 1u << 7,
    kNumber = 1u << 8,       // edit accepts digits only
    kAutoHScroll = 1u << 9,
    kCheckBoxes = 1u << 10,  // list view with a check box per item
    kNoColumnHeader = 1u << 11,
};

constexpr int IDC_STATIC = -1;

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // cp1252
    int x, y, width, height;  // dialog units
    unsigned style = kNone;
};

struct DialogTemplate {
    int id;
    const char* caption;  // cp1252
    int width, height;    // dialog units, client area
    int pointSize = 8;
    std::vector<ControlTemplate> controls;
};

// The controls of a built dialog by template id (IDC_STATIC ones are not listed).
using ControlMap = std::map<int, QWidget*>;

// Makes the dialog's widgets from its template: font, caption, client size and every control
// placed in pixels converted from dialog units. Buttons with ids 1 (OK) and 2 (Cancel)
// accept and reject the dialog.
ControlMap BuildDialog(QDialog& dialog, const DialogTemplate& tmpl);
