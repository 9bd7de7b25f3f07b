/*
 * Narrows a byte count to int32_t where it fits.
 */
#include "packages/UploadSize.h"

#include <limits>

std::optional<int32_t> AnnouncedUploadSize(std::uintmax_t bytes)
{
    // Compared before the cast: 2147483647 passes, 2147483648 gives nullopt.
    if (bytes > static_cast<std::uintmax_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(bytes);
}
