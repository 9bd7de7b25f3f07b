#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of an archive written byte by byte, so that its central directory can say what no zip
// tool writes: entries sharing one stored file, sizes that lie, ZIP64 fields.
struct RawEntryPlan {
    std::string name;
    std::string stored;             // the entry's bytes as they stand in the archive
    uint16_t method = 0;            // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint32_t uncompressedSize = 0;  // as the directory declares it
    bool zip64Sizes = false;        // the central sizes say 0xFFFFFFFF; a ZIP64 block holds them
    bool zip64Block = false;        // a ZIP64 block with the sizes, the 32-bit fields kept too
    int sameDataAs = -1;            // the central entry points at that entry's local header
};

// An entry holding content, stored or deflated, with its true size and CRC.
RawEntryPlan RawEntry(const std::string& name, const std::string& content, bool deflated);
std::string RawDeflate(const std::string& content);
uint32_t Crc32Of(const std::string& content);

bool WriteRawZip(const std::string& path, const std::vector<RawEntryPlan>& entries);
