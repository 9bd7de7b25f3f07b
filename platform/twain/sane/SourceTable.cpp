#include "SourceTable.h"

#include "BatchScanner.h"
#include "BoundedCall.h"
#include "ManagerSettings.h"
#include "SourceIdentity.h"

#include <sane/sane.h>

#include <cstring>

namespace {

std::string TextOf(SANE_String_Const text)
{
    return text ? text : "";
}

bool SameText(const char (&field)[34], const char (&other)[34])
{
    return std::strncmp(field, other, sizeof field) == 0;
}

// Copied while SANE still holds the list: it is SANE's until the next listing.
std::vector<SourceEntry> ListDevices(bool localOnly)
{
    std::vector<SourceEntry> entries;
    const SANE_Device** devices = nullptr;
    if (sane_get_devices(&devices, localOnly ? SANE_TRUE : SANE_FALSE) != SANE_STATUS_GOOD)
        return entries;
    for (TW_UINT32 i = 0; devices && devices[i]; ++i) {
        const SANE_Device& device = *devices[i];
        entries.push_back({TextOf(device.name), SourceIdentity(i + 1, TextOf(device.vendor), TextOf(device.model),
                                                                TextOf(device.type))});
    }
    return entries;
}

} // namespace

void SourceTable::Clear()
{
    m_loaded = false;
    m_entries.clear();
}

void SourceTable::Load()
{
    m_loaded = true;
    if (m_givenUp)
        return;
    const bool localOnly = ManagerSettings::LocalOnly();
    std::optional<std::vector<SourceEntry>> listed =
        ValueWithinBound<std::vector<SourceEntry>>([localOnly] { return ListDevices(localOnly); }, BatchScanner::kStopBound);
    if (listed)
        m_entries = std::move(*listed);
    else
        m_givenUp = true;
}

bool SourceTable::GivenUp() const
{
    return m_givenUp;
}

const std::vector<SourceEntry>& SourceTable::Entries()
{
    if (!m_loaded)
        Load();
    return m_entries;
}

const SourceEntry* SourceTable::Find(const TW_IDENTITY& identity)
{
    const std::vector<SourceEntry>& entries = Entries();
    if (identity.Id >= 1 && identity.Id <= entries.size()) {
        const SourceEntry& byId = entries[identity.Id - 1];
        if (SameText(byId.identity.ProductName, identity.ProductName))
            return &byId;
    }
    for (const SourceEntry& entry : entries)
        if (SameText(entry.identity.Manufacturer, identity.Manufacturer)
            && SameText(entry.identity.ProductName, identity.ProductName))
            return &entry;
    return nullptr;
}

const SourceEntry* SourceTable::FindDevice(const std::string& deviceName)
{
    for (const SourceEntry& entry : Entries())
        if (entry.deviceName == deviceName)
            return &entry;
    return nullptr;
}
