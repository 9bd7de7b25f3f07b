#pragma once

#include <ctime>
#include <string>

// A file's modification time, read and set back as a writer that keeps the time does.
timespec ModificationTime(const std::string& path);
void SetModificationTime(const std::string& path, timespec mtime);
