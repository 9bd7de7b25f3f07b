#pragma once

// The executable's file name, set by the build (no extension on this platform).
inline constexpr const char* kExeName = VANTRY_EXE_NAME;
// The title of the program's message boxes.
inline constexpr const char* kProgramTitle = VANTRY_EXE_NAME;
// The single-instance guard's name.
inline constexpr const char* kInstanceLockName = "Corvane Mobile Vantry";
// The update hand-over's folder, next to the program.
inline constexpr const char* kUpdateFolderName = "__update";
// In the update folder: why the pre-update instance could not put the new program in place.
inline constexpr const char* kHandOverFailureFileName = "hand-over-failure.txt";
// The program's files next to it.
inline constexpr const char* kSettingsFileName = "Vantry.Vkn";
inline constexpr const char* kTimeoutsFileName = "Parlour_Timeouts.vkn";
inline constexpr const char* kLookupFileName = "Vantry_Lookup.vkn";
// The lock every loader holds while it runs (with what it starts). The backslash keeps it out of
// every peer's reach: a name a listener gives becomes a path at its backslashes, so no package,
// archive or milk name can reach this file.
inline constexpr const char* kLoaderLockName = ".Vantry\\loader.lock";

inline constexpr const char* kPreUpdateOption = "-pre-update";
inline constexpr const char* kPostUpdateOption = "-post-update";

// The program's string table. Sockets need no start-up on this platform, so string 103 is never
// shown; it stays with the others as the table's entry.
inline constexpr const char* IDS_ABOUTBOX = "&About Mobile_Vantry...";                     // 101
inline constexpr const char* IDS_SOCKETS_INIT_FAILED = "Windows sockets initialization failed.";  // 103
