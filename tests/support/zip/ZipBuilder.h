#pragma once

#include <string>
#include <vector>

// Writes zip archives for tests with minizip itself, so entries can be anything a hostile or
// foreign zip tool might store: any name, symlinks, Unix modes, names with or without the
// UTF-8 flag.
struct ZipEntryPlan {
    std::string name;        // stored bytes of the name
    std::string content;
    bool utf8Flag = false;
    bool madeByUnix = false;
    unsigned unixMode = 0;   // with type bits, e.g. 0100644 or 0120777
    bool stored = false;     // no compression: the content stands in the file as it is
    int year = 2024, month = 3, day = 14, hour = 15, minute = 9, second = 26;
};

// An entry as a Unix zip writes it: the mode, type bits included, stored with it.
ZipEntryPlan UnixEntry(std::string name, std::string content, unsigned unixMode);

bool WriteZip(const std::string& path, const std::vector<ZipEntryPlan>& entries);

// Flips one byte of the first occurrence of 'needle' in the file (a stored entry's content).
bool CorruptFirst(const std::string& path, const std::string& needle);
