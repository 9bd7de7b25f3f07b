#pragma once

#include <QPoint>

#include <memory>
#include <string>
#include <vector>

class QMenu;
class QWidget;

// The items a dialog adds to its window menu. Linux window managers let no program add to the
// window menu itself, so the items show as a context menu on the dialog's background.
class SystemMenu {
public:
    void AppendSeparator();
    // cp1252 text; '&' marks the mnemonic as in a menu resource.
    void AppendItem(int commandId, const std::string& text);
    bool IsEmpty() const { return m_items.empty(); }

    // A menu of the items; each action's data is its command id.
    std::unique_ptr<QMenu> CreateMenu(QWidget* parent) const;
    // Shows the menu at a global point and waits; the chosen command id, or 0.
    int Track(QWidget* parent, QPoint globalPos) const;

private:
    struct Item {
        int commandId;  // 0: a separator
        std::string text;
    };
    std::vector<Item> m_items;
};
