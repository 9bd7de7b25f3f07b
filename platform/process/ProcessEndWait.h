#pragma once

#include <chrono>

// How long a killed process is waited for. A process that a kill cannot end at once (blocked on a
// network share or a disk that stopped answering) is left to end later rather than freezing the
// program that waits.
inline constexpr std::chrono::seconds kKilledProcessWait{5};

// Whether the process that pidfd names has ended by the time until, or ends before it.
bool EndsBefore(int pidfd, std::chrono::steady_clock::time_point until);
