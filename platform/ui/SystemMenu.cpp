/*
 * Collects menu items in order and builds a fresh QMenu from them each time one is asked for.
 */
#include "SystemMenu.h"

#include "Cp1252.h"

#include <QMenu>

void SystemMenu::AppendSeparator()
{
    m_items.push_back({0, {}});
}

void SystemMenu::AppendItem(int commandId, const std::string& text)
{
    m_items.push_back({commandId, text});
}

std::unique_ptr<QMenu> SystemMenu::CreateMenu(QWidget* parent) const
{
    auto menu = std::make_unique<QMenu>(parent);
    for (const Item& item : m_items) {
        // Id 0 decides, so an item appended with id 0 shows as a separator and loses its text.
        if (item.commandId == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(Cp1252ToQString(item.text));
        action->setData(item.commandId);
    }
    return menu;
}

int SystemMenu::Track(QWidget* parent, QPoint globalPos) const
{
    const std::unique_ptr<QMenu> menu = CreateMenu(parent);
    // The action belongs to the menu, which must live until its id is read.
    const QAction* chosen = menu->exec(globalPos);
    return chosen ? chosen->data().toInt() : 0;
}
