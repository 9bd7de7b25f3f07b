#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Runs call on a thread of its own and waits for it bound at most, so the caller never waits
// on SANE without bound. False when the call did not return in time: its thread is then left to
// itself, so call must own everything it touches (captured by value or shared).
bool RunWithinBound(std::function<void()> call, std::chrono::milliseconds bound);

// The same for a call with a result: the result when it returned in time, none when not.
template <typename Value>
std::optional<Value> ValueWithinBound(std::function<Value()> call, std::chrono::milliseconds bound)
{
    // The thread writes here also when nobody waits any more.
    auto value = std::make_shared<Value>();
    if (!RunWithinBound([value, call = std::move(call)] { *value = call(); }, bound))
        return std::nullopt;
    return std::move(*value);
}
