#pragma once

#include <QDialog>
#include <QWidget>

#include <map>
#include <vector>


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
    IpAddress,    // IPv4 address control (IpAddressCtrl)
    Progress,     // progress bar (CProgressCtrl)
    Animation,    // animation control (CAnimateCtrl)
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
    kLeftText = 1u << 12,    // radio button with its text on the left
};

constexpr int IDC_STATIC = -1;

// A point that follows the growth of a resizable dialog's client area: it moves by x per cent
// of the width change and y per cent of the height change.
struct Anchor {
    int x;
    int y;
};

inline constexpr Anchor kTopLeft{0, 0};
inline constexpr Anchor kTopCentre{50, 0};
inline constexpr Anchor kTopRight{100, 0};
inline constexpr Anchor kMiddleLeft{0, 50};
inline constexpr Anchor kMiddleCentre{50, 50};
inline constexpr Anchor kMiddleRight{100, 50};
inline constexpr Anchor kBottomLeft{0, 100};
inline constexpr Anchor kBottomCentre{50, 100};
inline constexpr Anchor kBottomRight{100, 100};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // cp1252
    int x, y, width, height;  // dialog units
    unsigned style = kNone;
    // Anchors of the top-left and bottom-right corners; the default keeps the control in place.
    Anchor anchorTopLeft = kTopLeft;
    Anchor anchorBottomRight = kTopLeft;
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

// The control of that id as the kind of widget its template row made.
template <typename T>
T* Control(const ControlMap& controls, int id)
{
    return qobject_cast<T*>(controls.at(id));
}

// Makes the dialog's widgets from its template: font, caption, client size and every control
// placed in pixels converted from dialog units. Buttons with ids 1 (OK) and 2 (Cancel)
// accept and reject the dialog; Enter presses the focused push button, or else the default one.
// rowWidgets, when given, receives the widget of every row of
// the table in template order, IDC_STATIC rows included.
ControlMap BuildDialog(QDialog& dialog, const DialogTemplate& tmpl, std::vector<QWidget*>* rowWidgets = nullptr);

// The control a template row with this id made, or null.
QWidget* GetDlgItem(const QWidget& dialog, int id);
