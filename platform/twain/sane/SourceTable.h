#pragma once

#include "TwainTypes.h"

#include <string>
#include <vector>

struct SourceEntry {
    std::string deviceName;
    TW_IDENTITY identity;
};

// The SANE devices offered as sources, listed once per opening of the manager: the listing can
// take seconds (network scanners answer slowly), and a listing that does not end within
// BatchScanner::kStopBound is given up, SANE left inside it.
class SourceTable {
public:
    void Clear();
    const std::vector<SourceEntry>& Entries();
    // By the identity's Id, else by Manufacturer and ProductName; null when none matches.
    const SourceEntry* Find(const TW_IDENTITY& identity);
    const SourceEntry* FindDevice(const std::string& deviceName);
    // The listing did not return in time: SANE must not be called again.
    bool GivenUp() const;

private:
    void Load();

    bool m_loaded = false;
    bool m_givenUp = false;
    std::vector<SourceEntry> m_entries;
};
