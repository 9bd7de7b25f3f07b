#pragma once

// The global memory a manager library exports (DsmExtension.h): movable, zero-filled blocks
// whose handles the client locks, unlocks, measures and frees.

#include "TwainTypes.h"

#define DSM_EXPORT extern "C" __attribute__((visibility("default")))

DSM_EXPORT TW_HANDLE DSM_MemAllocate(TW_UINT32 size);
DSM_EXPORT void DSM_MemFree(TW_HANDLE handle);
DSM_EXPORT TW_MEMREF DSM_MemLock(TW_HANDLE handle);
DSM_EXPORT void DSM_MemUnlock(TW_HANDLE handle);
DSM_EXPORT TW_UINT32 DSM_MemSize(TW_HANDLE handle);
