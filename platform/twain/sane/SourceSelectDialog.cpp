/*
 * Shows the sources as a modal list, one row each in the order given, and reports the row picked.
 * A row number is thus an index into the caller's vector; the dialog keeps no pointer to the
 * entries.
 */
#include "SourceSelectDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SourceSelectDialog::SourceSelectDialog(const std::vector<const SourceEntry*>& sources, int preselected, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Select Source"));
    setObjectName(QStringLiteral("SourceSelectDialog"));
    // Two devices of one model differ only in SANE's device name.
    for (const SourceEntry* source : sources)
        m_list->addItem(QStringLiteral("%1  (%2)").arg(QString::fromUtf8(source->identity.ProductName),
                                                      QString::fromStdString(source->device.deviceName)));
    // A preselected value of -1 leaves no row current.
    m_list->setCurrentRow(preselected);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Select"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click accepts at once, just as the Select button does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

int SourceSelectDialog::Chosen() const
{
    // Cancelling does not clear the row, so the result of exec decides whether this value counts
    // as a choice.
    return m_list->currentRow();
}
