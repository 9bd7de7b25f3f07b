/*
 * Plays a TWAIN manager whose sources and pages a test sets through the Script functions, with
 * pages read from files. DSM_Entry counts each triplet and sends it to Control or NativeTransfer,
 * which work on one shared Script. Opening a source creates an eventfd that the caller can wait
 * on; it is signalled when the source is enabled with pages left, and refreshed by each
 * DAT_PENDINGXFERS call. A page then goes through event, transfer and end of transfer.
 */
#include "ScriptedManager.h"

#include "DsmExtension.h"
#include "DsmMemory.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {
// The state behind every entry point. page must not exceed pages.size(), an empty optional in
// pages is a cancelled page, and eventFd is -1 while no source is open.
struct Script {
    std::vector<TW_IDENTITY> sources;
    int userSelect = -1;
    size_t next = 0;
    std::optional<TW_IDENTITY> defaultSource;
    std::vector<std::optional<std::string>> pages;
    size_t page = 0;
    bool enabled = false;
    int eventFd = -1;
    bool loseDevice = false;
    TW_UINT16 condition = TWCC_SUCCESS;
    std::map<std::pair<TW_UINT16, TW_UINT16>, int> counts;
};

Script& S()
{
    static Script script;
    return script;
}

// Drains the counter before writing, so it ends at 0 or 1: a second Signal(true) reads the old 1
// and writes a new one instead of adding up to 2. Without an open source it does nothing.
void Signal(bool pending)
{
    uint64_t value = 0;
    if (S().eventFd < 0)
        return;
    if (read(S().eventFd, &value, sizeof value) < 0) {
        // nothing was pending
    }
    if (pending) {
        value = 1;
        (void)!write(S().eventFd, &value, sizeof value);
    }
}

size_t PagesLeft()
{
    return S().pages.size() - S().page;
}

TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* id)
{
    Script& s = S();
    switch (msg) {
    case MSG_GETFIRST:
        // Rewinds and falls through to hand out the first source. With two sources, the third
        // request in a row gets TWRC_ENDOFLIST.
        s.next = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (s.next >= s.sources.size())
            return TWRC_ENDOFLIST;
        *id = s.sources[s.next++];
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
        if (!s.defaultSource)
            return TWRC_FAILURE;
        *id = *s.defaultSource;
        return TWRC_SUCCESS;
    case MSG_SET:
        s.defaultSource = *id;
        return TWRC_SUCCESS;
    case MSG_USERSELECT:
        // A negative index plays the user cancelling; any other must be below the number of
        // sources.
        if (s.userSelect < 0)
            return TWRC_CANCEL;
        *id = s.sources[size_t(s.userSelect)];
        return TWRC_SUCCESS;
    case MSG_OPENDS:
        // Non-blocking, because Signal reads even when nothing is pending and would otherwise
        // hang.
        s.eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        return TWRC_SUCCESS;
    case MSG_CLOSEDS:
        close(s.eventFd);
        s.eventFd = -1;
        s.enabled = false;
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

// A get hands the caller a container to free. Other messages succeed without storing anything, so
// a set does not change a later get.
TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap)
{
    if (msg == MSG_GET) {
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = DSM_MemAllocate(sizeof(TW_ONEVALUE));
        auto* value = static_cast<TW_ONEVALUE*>(DSM_MemLock(cap->hContainer));
        value->ItemType = TWTY_UINT16;
        DSM_MemUnlock(cap->hContainer);
    }
    return TWRC_SUCCESS;
}

TW_UINT16 NativeTransfer(TW_HANDLE* bitmap)
{
    Script& s = S();
    if (PagesLeft() == 0)
        return TWRC_FAILURE;
    // The page is used up before its path is checked, so a cancelled page counts as taken. With
    // one file and one cancelled page, the calls return done, cancel, then failure.
    const std::optional<std::string> path = s.pages[s.page++];
    if (!path)
        return TWRC_CANCEL;
    std::ifstream in(*path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *bitmap = DSM_MemAllocate(TW_UINT32(bytes.size()));
    std::memcpy(DSM_MemLock(*bitmap), bytes.data(), bytes.size());
    DSM_MemUnlock(*bitmap);
    return TWRC_XFERDONE;
}

TW_UINT16 Control(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    Script& s = S();
    switch (dat) {
    case DAT_PARENT:
        return TWRC_SUCCESS;
    case DAT_STATUS:
        // A condition is reported once, then falls back to success.
        static_cast<TW_STATUS*>(data)->ConditionCode = std::exchange(s.condition, TWCC_SUCCESS);
        return TWRC_SUCCESS;
    case DAT_IDENTITY:
        return Identity(msg, static_cast<TW_IDENTITY*>(data));
    case DAT_CAPABILITY:
        return Capability(msg, static_cast<TW_CAPABILITY*>(data));
    case DAT_USERINTERFACE:
        s.enabled = msg == MSG_ENABLEDS;
        // Done before the lost device check, so the descriptor goes quiet even when disabling
        // reports an error.
        Signal(s.enabled && PagesLeft() > 0);
        if (msg == MSG_DISABLEDS && s.loseDevice) {
            s.condition = TWCC_CHECKDEVICEONLINE;
            return TWRC_CHECKSTATUS;
        }
        return TWRC_SUCCESS;
    case DAT_EVENTDESCRIPTOR:
        *static_cast<TW_INT32*>(data) = s.eventFd;
        return s.eventFd >= 0 ? TWRC_SUCCESS : TWRC_FAILURE;
    // Reporting a page does not use it up: the same answer comes back until a transfer or a reset
    // moves page on.
    case DAT_EVENT: {
        auto* event = static_cast<TW_EVENT*>(data);
        if (!s.enabled || PagesLeft() == 0)
            return TWRC_NOTDSEVENT;
        event->TWMessage = MSG_XFERREADY;
        return TWRC_DSEVENT;
    }
    case DAT_PENDINGXFERS: {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        // A reset drops all remaining pages. Otherwise page already stands past the last transfer:
        // with three pages, ending the first reports 2 and keeps the descriptor signalled.
        if (msg == MSG_RESET)
            s.page = s.pages.size();
        pending->Count = TW_UINT16(PagesLeft());
        Signal(PagesLeft() > 0);
        return TWRC_SUCCESS;
    }
    }
    return TWRC_FAILURE;
}
}

DSM_EXPORT TW_UINT16 DSM_Entry(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    // Counted before dispatch, so failed calls are included.
    ++S().counts[{dat, msg}];
    if (dg == DG_CONTROL)
        return Control(dat, msg, data);
    if (dat == DAT_IMAGEINFO)
        return TWRC_SUCCESS;
    if (dat == DAT_IMAGENATIVEXFER)
        return NativeTransfer(static_cast<TW_HANDLE*>(data));
    return TWRC_FAILURE;
}

// Copies the identities, so the caller's array need not outlive the call. The default source and
// the counts start afresh; the pages stay.
DSM_EXPORT void ScriptSources(const TW_IDENTITY* sources, int count, int userSelect)
{
    Script& s = S();
    s.sources.assign(sources, sources + count);
    s.userSelect = userSelect;
    s.defaultSource.reset();
    s.counts.clear();
}

DSM_EXPORT void ScriptPages(const char* const* dibPaths, int count)
{
    Script& s = S();
    s.pages.clear();
    for (int i = 0; i < count; ++i)
        s.pages.push_back(dibPaths[i] ? std::optional<std::string>(dibPaths[i]) : std::nullopt);
    s.page = 0;
    // Clears the lost device, so ScriptLostDevice must be called after this function.
    s.loseDevice = false;
    s.counts.clear();
}

DSM_EXPORT void ScriptLostDevice()
{
    S().loseDevice = true;
}

DSM_EXPORT int ScriptCount(TW_UINT16 dat, TW_UINT16 msg)
{
    const auto found = S().counts.find({dat, msg});
    return found == S().counts.end() ? 0 : found->second;
}

// Null until a default is set. The pointer leads into the shared script, so a later MSG_SET
// changes what it shows and ScriptSources ends its validity.
DSM_EXPORT const TW_IDENTITY* ScriptDefault()
{
    return S().defaultSource ? &*S().defaultSource : nullptr;
}
