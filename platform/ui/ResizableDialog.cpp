/*
 * Keeps a dialog's controls in step with its size and its window placement across runs. Adding an
 * anchor records how far a control's corners lie from two points given as percentages of the
 * client area, and each resize recomputes the geometry from those margins. Placement is separate:
 * turning it on names a profile section and restores from it at once, and ending the dialog writes
 * back to the same section.
 */
#include "ResizableDialog.h"

#include "Profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {
constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;
const QString kPlacementKey = QStringLiteral("Placement");

// Anchors are percentages, divided as integers: 50 of a width of 301 gives 150.
QPoint AnchorPoint(Anchor anchor, QSize client)
{
    return QPoint(client.width() * anchor.x / 100, client.height() * anchor.y / 100);
}

QString PlacementKey(const std::string& section)
{
    return QString::fromStdString(section) + QLatin1Char('/') + kPlacementKey;
}

// A partial overlap is enough; the available area leaves out panels and docks where the platform
// reports them.
bool OnSomeScreen(const QRect& rect)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&rect](const QScreen* screen) { return screen->availableGeometry().intersects(rect); });
}
}

ResizableDialog::ResizableDialog(QWidget* parent) : QDialog(parent)
{
    // Qt::Window keeps the dialog a window of its own even when it has a parent.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
}

// Call this once the control and the dialog have their designed sizes, since the margins are fixed
// here.
void ResizableDialog::AddAnchor(QWidget* control, Anchor topLeft, Anchor bottomRight)
{
    const QSize client = size();
    const QRect rect = control->geometry();
    // QRect::bottomRight() lies one pixel inside the edge, so the corner is added up by hand;
    // otherwise each layout would shrink the control by a pixel.
    const QPoint bottomRightCorner(rect.x() + rect.width(), rect.y() + rect.height());
    m_anchors.push_back({control, topLeft, bottomRight, rect.topLeft() - AnchorPoint(topLeft, client),
                         bottomRightCorner - AnchorPoint(bottomRight, client)});
}

void ResizableDialog::AddAnchors(const DialogTemplate& tmpl, const std::vector<QWidget*>& rowWidgets)
{
    const size_t rows = std::min(tmpl.controls.size(), rowWidgets.size());
    for (size_t i = 0; i < rows; ++i)
        AddAnchor(rowWidgets[i], tmpl.controls[i].anchorTopLeft, tmpl.controls[i].anchorBottomRight);
}

void ResizableDialog::EnableSaveRestore(const std::string& section)
{
    // Set before restoring, so a first run with nothing stored still saves when it ends.
    m_section = section;
    const std::unique_ptr<QSettings> profile = OpenProfile();
    if (!RestorePlacement(*profile, section, *this))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void ResizableDialog::SavePlacement(QSettings& profile, const std::string& section, const QWidget& window)
{
    const bool maximised = window.windowState() & Qt::WindowMaximized;
    const bool normal = !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // A maximised or minimised window gives the rectangle it would return to, not its present one.
    const QRect rect = normal ? window.geometry() : window.normalGeometry();
    const QString value = QStringLiteral("%1,%2,%3,%4,%5")
                              .arg(maximised ? kShowMaximized : kShowNormal)
                              .arg(rect.x())
                              .arg(rect.y())
                              .arg(rect.width())
                              .arg(rect.height());
    profile.setValue(PlacementKey(section), value);
    profile.sync();
}

bool ResizableDialog::RestorePlacement(QSettings& profile, const std::string& section, QWidget& window)
{
    const QStringList fields = profile.value(PlacementKey(section)).toString().split(QLatin1Char(','));
    if (fields.size() != 5)
        return false;
    // The fields are parsed and checked before the window is touched, so a bad value leaves it as
    // it was.
    int numbers[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        numbers[i] = fields[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    const QRect rect(numbers[1], numbers[2], numbers[3], numbers[4]);
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    // If the screen it was on is gone, just the size is kept and the position is left alone.
    if (OnSomeScreen(rect))
        window.setGeometry(rect);
    else
        window.resize(rect.size());
    Qt::WindowStates state = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (numbers[0] == kShowMaximized)
        state |= Qt::WindowMaximized;
    window.setWindowState(state);
    return true;
}

void ResizableDialog::done(int result)
{
    // Saved before QDialog::done hides the window; accept, reject and the close button come
    // through here too.
    if (!m_section.empty()) {
        const std::unique_ptr<QSettings> profile = OpenProfile();
        SavePlacement(*profile, m_section, *this);
    }
    QDialog::done(result);
}

void ResizableDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ArrangeLayout();
}

void ResizableDialog::ArrangeLayout()
{
    const QSize client = size();
    for (const AnchoredControl& control : m_anchors) {
        // The QPointer turns null when the control is deleted, so its entry is skipped.
        if (!control.widget)
            continue;
        // With both anchors at 100 and a client width of 400, a control from 300 to 380 has
        // margins -100 and -20; at 500 it runs from 400 to 480.
        const QPoint topLeft = AnchorPoint(control.topLeft, client) + control.marginTopLeft;
        const QPoint bottomRight = AnchorPoint(control.bottomRight, client) + control.marginBottomRight;
        control.widget->setGeometry(topLeft.x(), topLeft.y(), std::max(bottomRight.x() - topLeft.x(), 0),
                                    std::max(bottomRight.y() - topLeft.y(), 0));
    }
}
