#pragma once

#include "TwainTypes.h"

// A data source manager library for the dialog's tests: its sources and the pages its
// enabled source delivers are set by the test. Built as libtwaindsm.so in a folder of its own.

extern "C" {
// The sources in manager order; userSelect is the one the selection box returns (-1: cancel).
using ScriptSourcesProc = void (*)(const TW_IDENTITY* sources, int count, int userSelect);
// Packed bitmaps, one file per page, delivered in order once the source is enabled; a null
// path stands for a transfer the source cancels.
using ScriptPagesProc = void (*)(const char* const* dibPaths, int count);
// How often each triplet was sent since the last script (by message), and the default source.
using ScriptCountProc = int (*)(TW_UINT16 dat, TW_UINT16 msg);
using ScriptDefaultProc = const TW_IDENTITY* (*)();
// The source gives its device up when it is disabled, as ours does with a device that does not
// answer: TWRC_CHECKSTATUS, then TWCC_CHECKDEVICEONLINE from DAT_STATUS. Until the next pages.
using ScriptLostDeviceProc = void (*)();
}

constexpr const char* kScriptSourcesName = "ScriptSources";
constexpr const char* kScriptPagesName = "ScriptPages";
constexpr const char* kScriptCountName = "ScriptCount";
constexpr const char* kScriptDefaultName = "ScriptDefault";
constexpr const char* kScriptLostDeviceName = "ScriptLostDevice";
