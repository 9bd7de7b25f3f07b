/*
 * Keeps one table of sources, filled from the remembered default, a local listing and the whole
 * listing, all of which go through Add so that a device found twice keeps one entry. Find then
 * leads from an application's identity back to its entry. The whole listing outlives a closed note
 * and is dropped by Reopen only once its result has been used.
 */
#include "SourceTable.h"

#include "ListingNote.h"
#include "SourceIdentity.h"

#include <QApplication>

#include <cstring>

namespace {

constexpr std::chrono::milliseconds kNoteDelay {300};

bool SameText(const char (&field)[34], const char (&other)[34])
{
    // The comparison stops at the terminator, so leftover bytes behind it in an application's copy
    // do not matter.
    return std::strncmp(field, other, sizeof field) == 0;
}

} // namespace

void SourceTable::Reopen()
{
    // A listing still running, or finished but never taken, is kept, so the wait already spent on
    // it is not lost.
    if (m_wholeListUsed)
        m_wholeListing.reset();
    m_wholeListUsed = false;
}

const SourceEntry* SourceTable::Add(const ManagerSettings::Source& device)
{
    for (SourceEntry& entry : m_entries)
        if (entry.device.deviceName == device.deviceName) {
            // A device listed again may say more of itself than was remembered.
            if (!device.model.empty() && entry.device.model != device.model) {
                // The old Id goes into the new identity, so an application that holds it still
                // reaches this entry.
                entry.device = device;
                entry.identity = SourceIdentity(entry.identity.Id, device.vendor, device.model, device.type);
            }
            return &entry;
        }
    // Ids start at 1 and follow the position: the third entry gets Id 3 and sits at index 2, which
    // Find relies on.
    const auto id = static_cast<TW_UINT32>(m_entries.size() + 1);
    m_entries.push_back({device, SourceIdentity(id, device.vendor, device.model, device.type)});
    // A deque does not move its elements on push_back, so pointers handed out earlier stay valid.
    return &m_entries.back();
}

std::vector<const SourceEntry*> SourceTable::AddAll(const std::vector<ManagerSettings::Source>& devices)
{
    std::vector<const SourceEntry*> added;
    for (const ManagerSettings::Source& device : devices)
        added.push_back(Add(device));
    return added;
}

const SourceEntry* SourceTable::Remembered()
{
    const ManagerSettings::Source remembered = ManagerSettings::DefaultSource();
    // A name alone says nothing the client could match.
    if (remembered.deviceName.empty() || remembered.model.empty())
        return nullptr;
    return Add(remembered);
}

std::vector<const SourceEntry*> SourceTable::Local()
{
    DeviceListing listing(true);
    return AddAll(listing.Wait(SaneWorker::kCallBound).value_or(std::vector<ManagerSettings::Source>()));
}

bool SourceTable::WaitForWholeList(TwainWindow parent)
{
    if (!m_wholeListing)
        m_wholeListing = std::make_unique<DeviceListing>(ManagerSettings::LocalOnly());
    // A list that comes at once needs no note.
    if (m_wholeListing->Wait(kNoteDelay))
        return true;
    // Without a QApplication no widget can be shown, so the wait goes on in slices of an hour
    // until a list is there.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        while (!m_wholeListing->Wait(std::chrono::hours(1)))
            ;
        return true;
    }
    ListingNote note(*m_wholeListing, parent);
    return note.exec() == QDialog::Accepted && m_wholeListing->Listed();
}

bool SourceTable::ListAll(TwainWindow parent, std::vector<const SourceEntry*>& sources)
{
    if (!WaitForWholeList(parent))
        return false;
    m_wholeListUsed = true;
    sources = AddAll(*m_wholeListing->Listed());
    return true;
}

const SourceEntry* SourceTable::Find(const TW_IDENTITY& identity) const
{
    // The Id alone is not enough: an application may pass one saved from an earlier run, when
    // another device held it, so the product name must agree too.
    if (identity.Id >= 1 && identity.Id <= m_entries.size()) {
        const SourceEntry& byId = m_entries[identity.Id - 1];
        if (SameText(byId.identity.ProductName, identity.ProductName))
            return &byId;
    }
    // Of two devices with the same vendor and model, the one added first is returned.
    for (const SourceEntry& entry : m_entries)
        if (SameText(entry.identity.Manufacturer, identity.Manufacturer)
            && SameText(entry.identity.ProductName, identity.ProductName))
            return &entry;
    return nullptr;
}
