#pragma once

#include "DeviceListing.h"
#include "DsmLibrary.h"
#include "ManagerSettings.h"
#include "TwainTypes.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct SourceEntry {
    ManagerSettings::Source device;
    TW_IDENTITY identity;
};

// The SANE devices offered as sources, each under an identity whose Id stays for the life of the
// process. They are learnt in three steps, each only when needed: the remembered default source
// (no listing at all: SANE opens a device by its name), the local devices, and SANE's whole
// list, which may take minutes (network hosts) and runs in a worker of its own.
class SourceTable {
public:
    // A new opening of the manager: a whole list that was used is listed afresh when next needed.
    void Reopen();
    // The remembered default source; null when none is remembered.
    const SourceEntry* Remembered();
    // The local devices, listed within SaneWorker::kCallBound; none when the listing fails.
    std::vector<const SourceEntry*> Local();
    // Every device SANE lists, waited for as long as SANE takes behind a note the user may close
    // (on parent; without a user interface the wait is plain). False when the note was closed
    // first: the listing goes on, and its list is used when next needed.
    bool ListAll(TwainWindow parent, std::vector<const SourceEntry*>& sources);
    // By the identity's Id, else by Manufacturer and ProductName; null when none matches.
    const SourceEntry* Find(const TW_IDENTITY& identity) const;

private:
    const SourceEntry* Add(const ManagerSettings::Source& device);
    std::vector<const SourceEntry*> AddAll(const std::vector<ManagerSettings::Source>& devices);
    bool WaitForWholeList(TwainWindow parent);

    // Never shrinks: the entries' addresses and Ids stay.
    std::deque<SourceEntry> m_entries;
    std::unique_ptr<DeviceListing> m_wholeListing;
    bool m_wholeListUsed = false;
};
