/*
 * Judges an archive by its directory's figures and names alone, plus the target's free space. The
 * checks share no state, and each returns true for a reason to refuse.
 */
#include "ArchiveChecks.h"

#include "StagedFile.h"

#include <sys/statvfs.h>

#include <algorithm>

namespace {
constexpr uint64_t kZip64Marker = 0xFFFFFFFFu;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr size_t kExtraHeaderSize = 4;

uint16_t ReadLittle16(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Each block is a 2-byte id, a 2-byte size and the data, so a size of 5 moves on 9 bytes. A tail
// under 4 bytes ends the walk.
bool HasZip64Block(std::string_view extra)
{
    for (size_t at = 0; at + kExtraHeaderSize <= extra.size();) {
        if (ReadLittle16(extra, at) == kZip64ExtraId)
            return true;
        at += kExtraHeaderSize + ReadLittle16(extra, at + 2);
    }
    return false;
}
}

bool HasTooManyEntries(uint64_t entries)
{
    return entries > kMaxArchiveEntries;
}

bool NamesATemporary(std::string_view relative)
{
    for (size_t start = 0; start <= relative.size();) {
        // The last step has no slash, so npos is cut to the length; for "a/b" start goes 0, 2, 4
        // and the loop ends.
        const size_t end = std::min(relative.find('/', start), relative.size());
        if (StagedFile::IsTemporaryName(relative.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

bool CarriesZip64Sizes(uint64_t compressedSize, uint64_t uncompressedSize, std::string_view centralExtra)
{
    return compressedSize >= kZip64Marker || uncompressedSize >= kZip64Marker || HasZip64Block(centralExtra);
}

bool ExtentsOverlap(std::vector<ByteExtent> extents)
{
    std::sort(extents.begin(), extents.end(),
              [](const ByteExtent& a, const ByteExtent& b) { return a.begin < b.begin; });
    // Once sorted, comparing neighbours is enough. Extents 0-50 and 50-90 merely touch and pass.
    for (size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].begin < extents[i - 1].end)
            return true;
    }
    return false;
}

bool LeavesTooLittleRoom(uint64_t declaredTotal, const std::string& folder)
{
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0)
        return true;
    const uint64_t available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    // The margin is tested first so the subtraction can't wrap: with 100 MiB available, up to 36
    // MiB may be declared.
    return available < kFreeSpaceMargin || declaredTotal > available - kFreeSpaceMargin;
}
