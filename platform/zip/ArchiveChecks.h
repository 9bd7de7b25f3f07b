#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The checks a received archive's directory passes before anything of it is written.

// The most entries an archive may hold; far more than a parlour package ever needs.
inline constexpr uint64_t kMaxArchiveEntries = 10000;
// What an unpack must leave free on the folder's file system beyond the archive's content.
inline constexpr uint64_t kFreeSpaceMargin = 64ull * 1024 * 1024;

bool HasTooManyEntries(uint64_t entries);

// A relative entry name ("a/b") with a step named as a temporary file or folder of ours
// (StagedFile): the clean-up at a start would delete what it holds once the process it names is gone.
bool NamesATemporary(std::string_view relative);

// The entry's sizes are kept in a ZIP64 extra field (its 32-bit fields say 0xFFFFFFFF, or its
// central extra field holds a ZIP64 block). This minizip does not read those fields on 64-bit
// Linux, so such an archive is refused rather than unpacked with wrong sizes.
bool CarriesZip64Sizes(uint64_t compressedSize, uint64_t uncompressedSize, std::string_view centralExtra);

// The bytes of the archive one entry takes: its local header through its data.
struct ByteExtent {
    uint64_t begin = 0;
    uint64_t end = 0;
};
// Two entries share bytes: one stored file counted several times over.
bool ExtentsOverlap(std::vector<ByteExtent> extents);

// Writing declaredTotal bytes into the folder would leave less than kFreeSpaceMargin free (or the
// free space cannot be read).
bool LeavesTooLittleRoom(uint64_t declaredTotal, const std::string& folder);
