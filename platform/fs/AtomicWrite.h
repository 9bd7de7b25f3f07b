#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes a file so that it is never seen half written: the writer fills a temporary file in
// the same folder, which is flushed to disk and then renamed over the target (cp1252 path).
// A writer that returns false, or any failure, leaves the target as it was and no temporary
// file behind; a kill may, under a staged file's name (see StagedFile), which the next clean-up
// takes. The new file keeps the permissions of the one it replaces.
bool WriteFileAtomically(const std::string& path, const std::function<bool(FILE*)>& writer);
// The same write; 0 or the system's error number of the step that failed (ENOSPC on a full disk).
int WriteFileAtomicallyError(const std::string& path, const std::function<bool(FILE*)>& writer);
// The same for a file-system name, taken as it is.
bool WriteFsFileAtomically(const std::string& fsPath, const std::function<bool(FILE*)>& writer);

// Copies a file over the target the same way: the target is the old file or the whole new one at
// every moment, also while a program runs from it. The copy gets mode (e.g. 0755) whatever the
// old file had. Both paths are file-system names. The copy under way has a staged file's name
// (see StagedFile), which no user file has: one a kill left behind goes at the next clean-up.
bool CopyFileAtomically(const std::string& fromFsPath, const std::string& toFsPath, unsigned mode);
// The same copy; 0 or the system's error number of the step that failed.
int CopyFileAtomicallyError(const std::string& fromFsPath, const std::string& toFsPath, unsigned mode);
