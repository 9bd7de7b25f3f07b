/*
 * Writes zip archives byte by byte from entry plans, so a test can build unusual ones: entries
 * sharing one piece of data, or sizes held in a zip64 block. RawEntry fills a consistent plan,
 * which a test may then alter. WriteRawZip puts the local headers and data first, then the central
 * directory, then the end record, noting offsets on the way. Method, checksum and uncompressed
 * size are written as planned, without a check against the data.
 */
#include "RawZip.h"

#include <zlib.h>

#include <fstream>

namespace {
constexpr uint32_t kZip64Marker = 0xFFFFFFFFu;

void Put16(std::string& out, uint32_t value)
{
    // Zip numbers are little-endian: 0x1234 becomes the bytes 34 12.
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Put64(std::string& out, uint64_t value)
{
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
}

std::string Zip64Block(const RawEntryPlan& e)
{
    std::string block;
    Put16(block, 0x0001);
    // The length counts the two 8-byte sizes below, not this 4-byte head. The uncompressed size
    // comes first.
    Put16(block, 16);
    Put64(block, e.uncompressedSize);
    Put64(block, e.stored.size());
    return block;
}

std::string LocalHeader(const RawEntryPlan& e)
{
    std::string out;
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, e.method);
    Put32(out, 0x58000000);  // 2024-01-01 00:00
    Put32(out, e.crc);
    Put32(out, static_cast<uint32_t>(e.stored.size()));
    Put32(out, e.uncompressedSize);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, 0);
    return out + e.name;
}

std::string CentralEntry(const RawEntryPlan& e, const RawEntryPlan& data, uint32_t offset)
{
    // zip64Sizes also puts the marker into the 32-bit size fields, sending readers to the block;
    // zip64Block alone adds the block but keeps the real sizes there.
    const bool block = e.zip64Sizes || e.zip64Block;
    const std::string extra = block ? Zip64Block(data) : std::string();
    std::string out;
    Put32(out, 0x02014b50);
    Put16(out, 20);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, data.method);
    Put32(out, 0x58000000);
    Put32(out, data.crc);
    Put32(out, e.zip64Sizes ? kZip64Marker : static_cast<uint32_t>(data.stored.size()));
    Put32(out, e.zip64Sizes ? kZip64Marker : data.uncompressedSize);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, static_cast<uint32_t>(extra.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, offset);
    return out + e.name + extra;
}
}

RawEntryPlan RawEntry(const std::string& name, const std::string& content, bool deflated)
{
    RawEntryPlan e;
    e.name = name;
    e.stored = deflated ? RawDeflate(content) : content;
    e.method = deflated ? 8 : 0;
    // The checksum covers the unpacked content, even when the stored bytes are deflated.
    e.crc = Crc32Of(content);
    e.uncompressedSize = static_cast<uint32_t>(content.size());
    return e;
}

std::string RawDeflate(const std::string& content)
{
    z_stream stream{};
    // Negative window bits give a bare deflate stream without the zlib header and trailer, as zip
    // entries need.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream.
    std::string out(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

uint32_t Crc32Of(const std::string& content)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

bool WriteRawZip(const std::string& path, const std::vector<RawEntryPlan>& entries)
{
    std::string archive;
    std::vector<uint32_t> offsets;
    for (const RawEntryPlan& e : entries) {
        // An entry that shares data gets an offset too, which keeps the list in step with entries,
        // but its own offset is not used for itself.
        offsets.push_back(static_cast<uint32_t>(archive.size()));
        if (e.sameDataAs < 0)
            archive += LocalHeader(e) + e.stored;
    }
    const uint32_t directoryStart = static_cast<uint32_t>(archive.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // If entry 1 has sameDataAs 0, its directory line keeps its own name but takes offset,
        // sizes and checksum from entry 0. Only one step is followed, so sameDataAs must name an
        // entry with data of its own.
        const int source = entries[i].sameDataAs < 0 ? static_cast<int>(i) : entries[i].sameDataAs;
        archive += CentralEntry(entries[i], entries[static_cast<size_t>(source)], offsets[static_cast<size_t>(source)]);
    }
    const uint32_t directorySize = static_cast<uint32_t>(archive.size()) - directoryStart;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put32(archive, directorySize);
    Put32(archive, directoryStart);
    Put16(archive, 0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << archive;
    // Flushing here lets a failed write show in the result instead of being lost in the
    // destructor.
    return static_cast<bool>(out.flush());
}
