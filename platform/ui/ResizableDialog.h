#pragma once

#include "DialogTemplate.h"

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

class QSettings;

// A top-level dialog with a sizing border whose anchored controls follow the growth of its
// client area, and whose window placement is kept in the program's profile between runs.
class ResizableDialog : public QDialog {
    Q_OBJECT
public:
    explicit ResizableDialog(QWidget* parent = nullptr);

    // The control's corners keep their distance from their anchor points, measured now.
    void AddAnchor(QWidget* control, Anchor topLeft, Anchor bottomRight);
    // Every row of the template with its anchors; rowWidgets as BuildDialog listed them.
    void AddAnchors(const DialogTemplate& tmpl, const std::vector<QWidget*>& rowWidgets);

    // Restores the placement saved under the profile section (maximised when none is saved)
    // and saves it there when the dialog ends.
    void EnableSaveRestore(const std::string& section);

    // The stored form of a placement, "show,x,y,width,height": show 1 normal, 3 maximised;
    // the rectangle is the normal (not maximised) client geometry.
    static void SavePlacement(QSettings& profile, const std::string& section, const QWidget& window);
    // False when nothing usable is stored; a minimised window comes back normal.
    static bool RestorePlacement(QSettings& profile, const std::string& section, QWidget& window);

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Moves the anchored controls for the current client size.
    void ArrangeLayout();

private:
    struct AnchoredControl {
        QPointer<QWidget> widget;
        Anchor topLeft;
        Anchor bottomRight;
        QPoint marginTopLeft;
        QPoint marginBottomRight;
    };

    std::vector<AnchoredControl> m_anchors;
    std::string m_section;
};
