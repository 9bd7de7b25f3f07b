#include "settings/SettingsFile.h"

#include <cstdio>

int32_t SettingsChecksum(std::string_view bytes)
{
    // Unsigned, so that a sum beyond 32 bits wraps as the original's int did instead of overflowing.
    uint32_t sum = 0;
    for (char c : bytes)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    return static_cast<int32_t>(sum);
}

std::string ChecksumLine(std::string_view lines)
{
    char line[16];
    std::snprintf(line, sizeof(line), "%08d\r\n", SettingsChecksum(lines));
    return line;
}
