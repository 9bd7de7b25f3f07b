#pragma once

// What our data source manager offers beyond the TWAIN 1.x triplets: the exports that stand in for
// the Windows global memory of containers and image handles, and the descriptor on which the
// source signals its events, since Linux has no window messages for a source to post.

#include "TwainTypes.h"

// DG_CONTROL / DAT_EVENTDESCRIPTOR / MSG_GET, destination the open source, data a TW_INT32 that
// receives a file descriptor. It is readable while the source has an event for MSG_PROCESSEVENT
// and stays valid until the source is closed.
constexpr TW_UINT16 DAT_EVENTDESCRIPTOR = DAT_CUSTOMBASE + 1;

extern "C" {
using DSMENTRYPROC = TW_UINT16 (*)(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                   TW_UINT16 MSG, TW_MEMREF pData);
// Movable, zero-filled memory; null when it cannot be had.
using DSMMEMALLOCATEPROC = TW_HANDLE (*)(TW_UINT32 size);
using DSMMEMFREEPROC = void (*)(TW_HANDLE handle);
using DSMMEMLOCKPROC = TW_MEMREF (*)(TW_HANDLE handle);
using DSMMEMUNLOCKPROC = void (*)(TW_HANDLE handle);
using DSMMEMSIZEPROC = TW_UINT32 (*)(TW_HANDLE handle);
}

constexpr const char* kDsmEntryName = "DSM_Entry";
constexpr const char* kDsmMemAllocateName = "DSM_MemAllocate";
constexpr const char* kDsmMemFreeName = "DSM_MemFree";
constexpr const char* kDsmMemLockName = "DSM_MemLock";
constexpr const char* kDsmMemUnlockName = "DSM_MemUnlock";
constexpr const char* kDsmMemSizeName = "DSM_MemSize";
