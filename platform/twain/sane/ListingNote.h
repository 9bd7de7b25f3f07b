#pragma once

#include <QDialog>

class DeviceListing;

// The note shown while the manager waits for SANE's list of devices: the window behind it keeps
// answering, and the user may close the note rather than wait.
class ListingNote : public QDialog {
    Q_OBJECT
public:
    ListingNote(DeviceListing& listing, QWidget* parent);
    // Accepted once the list has come, rejected when the user closed the note first.
    int exec() override;

private:
    void LookAgain();

    DeviceListing& m_listing;
};
