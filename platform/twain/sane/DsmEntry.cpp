// The library's entry point: every triplet goes to the one manager of the process.

#include "DataSourceManager.h"
#include "DsmMemory.h"

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest,
                                                                      TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                                                      TW_MEMREF pData)
{
    // Never destroyed: at exit SANE may already be gone.
    static auto* manager = new DataSourceManager;
    // Nothing may unwind into the client, which may not be C++.
    try {
        return manager->Entry(pOrigin, pDest, DG, DAT, MSG, pData);
    } catch (...) {
        return TWRC_FAILURE;
    }
}
