#pragma once

#include <cstdint>
#include <optional>

// The size an upload announcement gives for an archive of bytes bytes: the protocol carries it
// as a signed 32-bit number, so an archive of 2 GiB or more has none.
std::optional<int32_t> AnnouncedUploadSize(std::uintmax_t bytes);
