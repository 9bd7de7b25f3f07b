#pragma once

#include <string_view>

// The program's own files next to it: the program, its settings, its timeouts, the lookup key and
// the update folder. Names are relative to the program folder in the form safeRelative gives
// ("a/b"), compared byte for byte as the file system compares them.

// A name the listener may never make the program store, delete or upload: any of its own files,
// or anything under the update folder.
bool IsOwnFile(std::string_view relative);
// An entry a data package may not write: the running program, the checksummed settings (only the
// program writes them) and the secret lookup key, nor anything beneath one of those names.
bool IsGuardedFromPackages(std::string_view relative);
