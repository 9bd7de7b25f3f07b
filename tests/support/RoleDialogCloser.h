#pragma once

#include <QObject>
#include <QTimer>

#include <string>
#include <vector>

// Ends every modal dialog as soon as it shows (with reject, as Escape would), so that start-up
// code that runs a role dialog returns; records the class of each dialog it ended.
class RoleDialogCloser : public QObject {
public:
    RoleDialogCloser();
    const std::vector<std::string>& Closed() const { return m_closed; }

private:
    void CloseShownDialogs();

    QTimer m_timer;
    std::vector<std::string> m_closed;
};
