#pragma once

// Loading the data source manager library at run time, and the global memory it hands out.

#include "DsmExtension.h"

#include <string>

class QWidget;

// The window the manager and the source take as their parent.
using TwainWindow = QWidget*;

struct DsmLibrary;
// A loaded manager library; null when none is loaded.
using HTWAINDLL = DsmLibrary*;

// The manager's file name, looked for in the program folder first, then on the library path.
constexpr const char* kDsmLibraryName = "libtwaindsm.so";

// Loads the manager from the program folder, else by its bare name; null when neither loads.
HTWAINDLL LoadDsmLibrary();
// Loads the manager from one path only (tests).
HTWAINDLL LoadDsmLibraryFrom(const std::string& path);
// The manager's DSM_Entry; null when the library does not export it.
DSMENTRYPROC GetDsmEntry(HTWAINDLL library);
// Forgets a loaded manager. The library itself stays loaded for the process (SANE backends leave
// threads running), and loading it again takes that one.
void FreeDsmLibrary(HTWAINDLL library);

// The manager's global memory. Every call is safe with a null library or handle.
TW_HANDLE DsmGlobalAlloc(HTWAINDLL library, TW_UINT32 size);
TW_MEMREF DsmGlobalLock(HTWAINDLL library, TW_HANDLE handle);
void DsmGlobalUnlock(HTWAINDLL library, TW_HANDLE handle);
TW_UINT32 DsmGlobalSize(HTWAINDLL library, TW_HANDLE handle);
void DsmGlobalFree(HTWAINDLL library, TW_HANDLE handle);
