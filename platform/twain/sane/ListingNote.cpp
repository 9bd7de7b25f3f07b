#include "ListingNote.h"

#include "DeviceListing.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

ListingNote::ListingNote(DeviceListing& listing, QWidget* parent) : QDialog(parent), m_listing(listing)
{
    setWindowTitle(QStringLiteral("Scanners"));
    setObjectName(QStringLiteral("ListingNote"));
    setMinimumWidth(320);
    auto* text = new QLabel(QStringLiteral("Looking for scanners..."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // The worker's greeting, its list, or its end: each makes the channel readable. Without a
    // worker the list is there at once (empty), and exec shows no note.
    if (m_listing.Descriptor() >= 0) {
        auto* answers = new QSocketNotifier(m_listing.Descriptor(), QSocketNotifier::Read, this);
        connect(answers, &QSocketNotifier::activated, this, &ListingNote::LookAgain);
    }
}

int ListingNote::exec()
{
    // A list already there needs no note.
    if (m_listing.Listed())
        return Accepted;
    return QDialog::exec();
}

void ListingNote::LookAgain()
{
    if (isVisible() && m_listing.Listed())
        accept();
}
