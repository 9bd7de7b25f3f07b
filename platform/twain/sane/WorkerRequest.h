#pragma once

#include "WireWriter.h"

#include <cstdint>

// What the manager asks of its SANE worker, one request at a time. The worker greets once SANE
// is up (its init status and SANE's words for every status); every request gets one answer.
enum class WorkerRequest : uint8_t {
    ListDevices = 1,
    Open,
    OptionHas,
    OptionSetNumber,
    OptionGetNumber,
    OptionSetText,
    OptionGetText,
    OptionTexts,
    OptionMaxNumber,
    Start,
    GetParameters,
    Read,
    Cancel,
    Close,
};

// SANE's statuses run from GOOD (0) to ACCESS_DENIED (11); the greeting carries a text for each.
inline constexpr int kSaneStatusCount = 12;

// A request's message, begun with its kind; its arguments follow.
inline WireWriter RequestOf(WorkerRequest kind)
{
    WireWriter message;
    message.Int(static_cast<int64_t>(kind));
    return message;
}
