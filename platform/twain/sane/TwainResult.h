#pragma once

#include "TwainTypes.h"

// A triplet's return code and the condition code that DAT_STATUS reports for it.
struct TwainResult {
    TW_UINT16 rc = TWRC_SUCCESS;
    TW_UINT16 cc = TWCC_SUCCESS;
};

inline TwainResult Succeeded(TW_UINT16 rc = TWRC_SUCCESS)
{
    return {rc, TWCC_SUCCESS};
}

inline TwainResult Failed(TW_UINT16 cc)
{
    return {TWRC_FAILURE, cc};
}
