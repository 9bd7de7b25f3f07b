#pragma once

// A data source manager library whose answers a test scripts: it records every triplet and
// answers from rules, so CTwain's edge cases can be played without a scanner.

#include "TwainTypes.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

struct ScriptedCall {
    TW_UINT32 dg = 0;
    TW_UINT16 dat = 0;
    TW_UINT16 msg = 0;
    bool toSource = false;
    // DAT_CAPABILITY: the capability, and for MSG_SET the one value sent.
    TW_UINT16 cap = 0;
    TW_UINT16 itemType = 0;
    TW_UINT32 item = 0;
    // DAT_USERINTERFACE: ShowUI.
    TW_BOOL showUI = 0;
};

// Answers rc to the next `times` calls of a triplet (cap 0xFFFF: any capability; times -1: all).
struct ScriptedRule {
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    TW_UINT16 cap;
    TW_UINT16 rc;
    int times;
};

struct ScriptedDsmControl {
    std::vector<ScriptedCall> calls;
    std::vector<ScriptedRule> rules;
    // What MSG_PROCESSEVENT reports, one per call; empty: TWRC_NOTDSEVENT.
    std::deque<TW_UINT16> events;
    // Return codes of the native transfers in order; each XFERDONE hands over a bitmap whose
    // first byte is the transfer's number (1, 2, ...).
    std::deque<TW_UINT16> transfers;
    // What MSG_GET of DAT_PENDINGXFERS reports (0xFFFF: more to come, number unknown).
    TW_UINT16 pendingCount = 0;
    // The value MSG_GET of CAP_XFERCOUNT reports.
    TW_UINT32 currentXferCount = 5;
    TW_UINT16 conditionCode = TWCC_BUMMER;
    // What DAT_STATUS reports right after an event (a close request's condition), and the
    // source's words that DAT_STATUSUTF8 gives for it (none: the call fails).
    TW_UINT16 eventCondition = TWCC_SUCCESS;
    std::string conditionText;
    std::set<TW_HANDLE> liveHandles;
    int transfersDone = 0;

    void Reset()
    {
        *this = ScriptedDsmControl();
    }
};

extern "C" ScriptedDsmControl* ScriptedDsm_Control();
