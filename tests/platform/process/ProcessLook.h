#pragma once

#include <sys/types.h>

#include <string>

// What the process tests read back: a file a script wrote, and whether a process has ended.
std::string ReadWhole(const std::string& path);
// Gone, or a zombie waiting for whoever adopted it.
bool IsGone(pid_t pid);
