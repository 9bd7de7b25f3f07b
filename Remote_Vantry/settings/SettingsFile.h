#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The byte form of Vantry.Vkn: eight lines, then a checksum line.

// The checksum of the settings lines: every byte added as a signed 8-bit value.
int32_t SettingsChecksum(std::string_view bytes);

// The checksum line for the lines' bytes: "%08d" and CR LF (-23 gives "-0000023").
std::string ChecksumLine(std::string_view lines);

// The number of bytes at the end of a file that its checksum line takes.
inline constexpr size_t kChecksumLineSize = 10;
