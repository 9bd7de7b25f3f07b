#pragma once

#include <chrono>
#include <functional>

// Runs call on a thread of its own and waits for it bound at most, so the caller never waits
// on SANE without bound. False when the call did not return in time: its thread is then left to
// itself, so call must own everything it touches (captured by value or shared).
bool RunWithinBound(std::function<void()> call, std::chrono::milliseconds bound);
