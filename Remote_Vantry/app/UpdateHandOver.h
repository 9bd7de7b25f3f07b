#pragma once

#include <string>

// The self-update hand-over between three instances of the program:
//   the running program unpacks the new one into <app>/__update and starts it with -pre-update;
//   that instance waits until the running one has ended, puts the new program in place of the
//   old one and starts it with -post-update (the old one when that failed, with the reason left
//   in the update folder); the post-update instance checks that the new program is in place,
//   removes the update folder with everything in it and runs normally.

// The pre-update role, run from the update folder ownFolder (a file-system name). Whether the
// post-update instance was started.
bool PreUpdate(const std::string& ownFolder);

// The post-update clean-up in the application folder appFolder (a file-system name). The text
// to tell the user when the program in place is not the update copy, else empty.
std::string PostUpdate(const std::string& appFolder);

// How long the pre-update instance waits for the running program to end, and how often it looks.
inline constexpr int kPreUpdateWaitMs = 10000;
inline constexpr int kPreUpdateProbeMs = 50;
// How long the post-update instance lets the pre-update instance end before deleting its file.
inline constexpr int kPostUpdateDelayMs = 1000;
