/*
 * Plays a TWAIN data source manager from a script kept in one static control object. DSM_Entry
 * answers DAT_STATUS directly; other triplets are recorded, matched against the rules and, if none
 * applies, passed to Answer, which fills in the caller's data. Handles given out there and by
 * DSM_MemAllocate are the same kind of heap block, so the DSM_Mem functions work on both. The
 * control outlives a single test, so its queues, rules and recorded calls stay until they are
 * reset.
 */
#include "ScriptedDsm.h"

#include <cstdlib>
#include <cstring>

#define SCRIPTED_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ScriptedDsmControl& Control()
{
    static ScriptedDsmControl control;
    return control;
}

// Only the first four bytes hold the size; the rest keeps the payload 16-byte aligned when the
// block itself is.
constexpr size_t kHeader = 16;

// The handle points at the header, not the payload, so readers must add kHeader or go through
// DSM_MemLock. The stored size leaves the header out: Allocate(1) takes 17 bytes and DSM_MemSize
// reports 1. The payload starts zeroed.
TW_HANDLE Allocate(TW_UINT32 size)
{
    auto* block = static_cast<uint8_t*>(std::calloc(1, kHeader + size));
    std::memcpy(block, &size, sizeof size);
    Control().liveHandles.insert(block);
    return block;
}

// The first matching rule in list order wins, and rc is left alone when none matches. A rule with
// times 2 answers two calls, then stands at 0 and is passed over, so the third call reaches a
// later rule or Answer. A negative count is not decremented and so does not run out.
bool TakeRule(const ScriptedCall& call, TW_UINT16& rc)
{
    for (ScriptedRule& rule : Control().rules) {
        if (rule.times == 0 || rule.dg != call.dg || rule.dat != call.dat || rule.msg != call.msg)
            continue;
        // Calls other than DAT_CAPABILITY carry cap 0, so a rule for them needs 0 or 0xFFFF here.
        if (rule.cap != 0xFFFF && rule.cap != call.cap)
            continue;
        if (rule.times > 0)
            --rule.times;
        rc = rule.rc;
        return true;
    }
    return false;
}

TW_HANDLE OneValue(TW_UINT16 type, TW_UINT32 item)
{
    TW_HANDLE handle = Allocate(sizeof(TW_ONEVALUE));
    auto* value = reinterpret_cast<TW_ONEVALUE*>(static_cast<uint8_t*>(handle) + kHeader);
    value->ItemType = type;
    value->Item = item;
    return handle;
}

ScriptedCall Record(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, bool toSource, TW_MEMREF data)
{
    ScriptedCall call {dg, dat, msg, toSource};
    if (dat == DAT_CAPABILITY && data) {
        const auto* capability = static_cast<const TW_CAPABILITY*>(data);
        call.cap = capability->Cap;
        // Only a set sends a container; on a get the field is an output and may hold anything. The
        // container must come from this library, because the value is read behind its header.
        if (msg == MSG_SET && capability->hContainer) {
            const auto* value = reinterpret_cast<const TW_ONEVALUE*>(static_cast<uint8_t*>(capability->hContainer)
                                                                     + kHeader);
            call.itemType = value->ItemType;
            call.item = value->Item;
        }
    }
    if (dat == DAT_USERINTERFACE && data)
        call.showUI = static_cast<const TW_USERINTERFACE*>(data)->ShowUI;
    return call;
}

TW_UINT16 Answer(const ScriptedCall& call, pTW_IDENTITY origin, TW_MEMREF data)
{
    ScriptedDsmControl& control = Control();
    if (call.dat == DAT_PARENT && call.msg == MSG_OPENDSM)
        origin->Id = 7;
    // The caller owns the new container and frees it. Other capability messages succeed without
    // touching the data.
    if (call.dat == DAT_CAPABILITY && call.msg == MSG_GET) {
        auto* capability = static_cast<TW_CAPABILITY*>(data);
        capability->ConType = TWON_ONEVALUE;
        capability->hContainer = call.cap == CAP_XFERCOUNT ? OneValue(TWTY_INT16, control.currentXferCount)
                                                           : OneValue(TWTY_UINT16, 0);
    }
    if (call.dat == DAT_EVENT) {
        auto* event = static_cast<TW_EVENT*>(data);
        if (control.events.empty())
            return TWRC_NOTDSEVENT;
        event->TWMessage = control.events.front();
        control.events.pop_front();
        return TWRC_DSEVENT;
    }
    if (call.dat == DAT_IMAGEINFO) {
        auto* info = static_cast<TW_IMAGEINFO*>(data);
        info->ImageWidth = 8;
        info->ImageLength = 2;
        info->BitsPerPixel = 1;
    }
    if (call.dat == DAT_IMAGENATIVEXFER) {
        // Each call uses up one entry whatever its code, but only XFERDONE raises the page number:
        // with done, cancel, done the bitmaps are numbered 1 and 2. An empty queue fails.
        const TW_UINT16 rc = control.transfers.empty() ? TWRC_FAILURE : control.transfers.front();
        if (!control.transfers.empty())
            control.transfers.pop_front();
        if (rc == TWRC_XFERDONE) {
            TW_HANDLE bitmap = Allocate(1);
            static_cast<uint8_t*>(bitmap)[kHeader] = static_cast<uint8_t>(++control.transfersDone);
            *static_cast<TW_HANDLE*>(data) = bitmap;
        }
        return rc;
    }
    if (call.dat == DAT_STATUSUTF8) {
        if (control.conditionText.empty())
            return TWRC_FAILURE;
        auto* words = static_cast<TW_STATUSUTF8*>(data);
        // The size counts the terminating null, so a three-letter text gives 4.
        words->Size = static_cast<TW_UINT32>(control.conditionText.size() + 1);
        words->UTF8string = Allocate(words->Size);
        std::memcpy(static_cast<uint8_t*>(words->UTF8string) + kHeader, control.conditionText.c_str(), words->Size);
    }
    // The transfer has already left the queue when MSG_ENDXFER arrives, so the queue's length is
    // what remains. Other messages, a reset included, report 0 and leave the queue as it is.
    if (call.dat == DAT_PENDINGXFERS)
        static_cast<TW_PENDINGXFERS*>(data)->Count =
            call.msg == MSG_ENDXFER ? static_cast<TW_UINT16>(control.transfers.size())
            : call.msg == MSG_GET   ? control.pendingCount
                                    : 0;
    if (call.dat == DAT_IDENTITY && (call.msg == MSG_GETDEFAULT || call.msg == MSG_USERSELECT))
        std::strcpy(static_cast<TW_IDENTITY*>(data)->ProductName, "Scripted Source");
    return TWRC_SUCCESS;
}

} // namespace

SCRIPTED_EXPORT ScriptedDsmControl* ScriptedDsm_Control()
{
    return &Control();
}

SCRIPTED_EXPORT TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                    TW_UINT16 MSG, TW_MEMREF pData)
{
    // Status calls are not recorded, so asking twice after an event still finds the event as the
    // last call. They also bypass the rules.
    if (DG == DG_CONTROL && DAT == DAT_STATUS) {
        const bool afterEvent = !Control().calls.empty() && Control().calls.back().dat == DAT_EVENT;
        static_cast<TW_STATUS*>(pData)->ConditionCode = afterEvent ? Control().eventCondition
                                                                   : Control().conditionCode;
        return TWRC_SUCCESS;
    }
    const ScriptedCall call = Record(DG, DAT, MSG, pDest != nullptr, pData);
    Control().calls.push_back(call);
    TW_UINT16 rc = TWRC_SUCCESS;
    // A rule's answer leaves the caller's data untouched and uses up no event or transfer, even
    // when its code is success. The call is already recorded by then.
    if (TakeRule(call, rc))
        return rc;
    return Answer(call, pOrigin, pData);
}

SCRIPTED_EXPORT TW_HANDLE DSM_MemAllocate(TW_UINT32 size)
{
    return Allocate(size);
}

SCRIPTED_EXPORT void DSM_MemFree(TW_HANDLE handle)
{
    // A handle that is unknown or already freed is ignored. What stays in liveHandles is what the
    // caller has not released.
    if (Control().liveHandles.erase(handle))
        std::free(handle);
}

SCRIPTED_EXPORT TW_MEMREF DSM_MemLock(TW_HANDLE handle)
{
    return Control().liveHandles.count(handle) ? static_cast<uint8_t*>(handle) + kHeader : nullptr;
}

// Blocks do not move and locks are not counted, so there is nothing to undo.
SCRIPTED_EXPORT void DSM_MemUnlock(TW_HANDLE)
{
}

SCRIPTED_EXPORT TW_UINT32 DSM_MemSize(TW_HANDLE handle)
{
    TW_UINT32 size = 0;
    if (Control().liveHandles.count(handle))
        std::memcpy(&size, handle, sizeof size);
    return size;
}
