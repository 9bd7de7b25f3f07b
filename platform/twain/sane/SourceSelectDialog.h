#pragma once

#include "SourceTable.h"

#include <QDialog>

class QListWidget;

// The manager's own modal list of sources, with the default one preselected.
class SourceSelectDialog : public QDialog {
    Q_OBJECT
public:
    SourceSelectDialog(const std::vector<const SourceEntry*>& sources, int preselected, QWidget* parent);
    // The chosen row, or -1.
    int Chosen() const;

private:
    QListWidget* m_list;
};
