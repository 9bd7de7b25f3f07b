#include "ListingNote.h"

#include "DeviceListing.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The worker's greeting and its list come in turns; a look now and then takes whatever a
// notification may have run ahead of.
constexpr int kLookAgainMs = 500;
}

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
    if (m_listing.Descriptor() >= 0) {
        auto* answers = new QSocketNotifier(m_listing.Descriptor(), QSocketNotifier::Read, this);
        connect(answers, &QSocketNotifier::activated, this, &ListingNote::LookAgain);
    }
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ListingNote::LookAgain);
    timer->start(kLookAgainMs);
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
