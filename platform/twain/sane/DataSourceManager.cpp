/*
 * Routes each TWAIN triplet to the manager itself or to the one open source, and keeps the
 * resulting condition code for a later DAT_STATUS. A call without a destination is about the
 * parent window or an identity; one with a destination goes on to the source. MSG_OPENDSM must
 * succeed before identity calls do, and MSG_OPENDS before a source can answer. Enumeration gathers
 * pointers to entries of the source table, and lists more devices only when the client's cursor
 * has passed those already gathered.
 */
#include "DataSourceManager.h"

#include "ManagerSettings.h"
#include "SourceSelectDialog.h"

#include <QApplication>

#include <algorithm>

TW_UINT16 DataSourceManager::Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                                   TW_UINT16 msg, TW_MEMREF data)
{
    // Handled ahead of the general path, so that asking for the status does not overwrite the
    // condition being asked for.
    if (dg == DG_CONTROL && dat == DAT_STATUS)
        return Status(dest, static_cast<TW_STATUS*>(data));
    if (!data || !origin) {
        m_managerCondition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    TwainResult result;
    if (dest) {
        result = ToSource(dg, dat, msg, data);
        // Status picks between the two conditions by this same test, so a client finds its code
        // again under the destination it used.
        if (IsOpenSource(dest))
            m_sourceCondition = result.cc;
        else
            m_managerCondition = result.cc;
        return result.rc;
    }
    if (dg == DG_CONTROL && dat == DAT_PARENT)
        result = Parent(msg, static_cast<TwainWindow*>(data), origin);
    else if (dg == DG_CONTROL && dat == DAT_IDENTITY)
        result = m_open ? Identity(msg, static_cast<TW_IDENTITY*>(data)) : Failed(TWCC_SEQERROR);
    else
        result = Failed(TWCC_BADPROTOCOL);
    m_managerCondition = result.cc;
    return result.rc;
}

TW_UINT16 DataSourceManager::Status(pTW_IDENTITY dest, TW_STATUS* status)
{
    if (!status)
        return TWRC_FAILURE;
    // A reference, so that the reset below clears the slot just read: a condition is reported once
    // and reads as success afterwards.
    TW_UINT16& condition = IsOpenSource(dest) ? m_sourceCondition : m_managerCondition;
    *status = {condition, 0};
    condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

bool DataSourceManager::IsOpenSource(pTW_IDENTITY dest) const
{
    return dest && m_source && dest->Id == m_source->Identity().Id;
}

TwainResult DataSourceManager::Parent(TW_UINT16 msg, TwainWindow* parent, pTW_IDENTITY origin)
{
    if (msg == MSG_OPENDSM) {
        if (m_open)
            return Failed(TWCC_SEQERROR);
        // Without its worker the manager has no SANE to offer.
        if (!SaneWorker::Installed())
            return Failed(TWCC_BUMMER);
        m_parent = *parent;
        origin->Id = m_nextAppId++;
        m_sources.Reopen();
        m_open = true;
        return Succeeded();
    }
    if (msg == MSG_CLOSEDSM) {
        if (!m_open)
            return Failed(TWCC_SEQERROR);
        // The manager counts as closed whatever DropSource returns, so a device that was given up
        // does not keep the client from opening the manager again.
        const bool closed = DropSource();
        m_open = false;
        m_parent = nullptr;
        // Closed all the same: the device was given up, its worker ended.
        return closed ? Succeeded() : TwainResult {TWRC_CHECKSTATUS, TWCC_CHECKDEVICEONLINE};
    }
    return Failed(TWCC_BADPROTOCOL);
}

// Tries the cheap answers first: the remembered source, then the first local one, and the whole
// list only when both are missing. Null when that listing fails or is empty, which both callers
// report as TWCC_NODS.
const SourceEntry* DataSourceManager::DefaultEntry()
{
    if (const SourceEntry* remembered = m_sources.Remembered())
        return remembered;
    const std::vector<const SourceEntry*> local = m_sources.Local();
    if (!local.empty())
        return local.front();
    std::vector<const SourceEntry*> all;
    if (m_sources.ListAll(m_parent, all) && !all.empty())
        return all.front();
    return nullptr;
}

// Compares pointers, not names: a source met again in a later step, such as the remembered one
// among the local ones, is offered once. This relies on the table giving the same entry at the
// same address.
void DataSourceManager::Enumerate(const std::vector<const SourceEntry*>& sources)
{
    for (const SourceEntry* source : sources)
        if (std::find(m_enumeration.begin(), m_enumeration.end(), source) == m_enumeration.end())
            m_enumeration.push_back(source);
}

bool DataSourceManager::ExtendEnumeration()
{
    // The step advances before its work is done, so each listing runs at most once per
    // enumeration, even when it adds nothing.
    switch (m_enumerationStep++) {
    case 0:
        Enumerate(m_sources.Local());
        return true;
    case 1: {
        std::vector<const SourceEntry*> all;
        if (m_sources.ListAll(m_parent, all))
            Enumerate(all);
        // True even when the listing failed: the step is used up, and the next call ends the
        // enumeration.
        return true;
    }
    default:
        return false;
    }
}

// The remembered source comes first, without any listing: a client looking for it stops there.
TwainResult DataSourceManager::NextIdentity(TW_IDENTITY& identity)
{
    // Loops because a step may add nothing new. With only the remembered source gathered, cursor
    // and size are both 1; if the local list holds just that source, the size stays 1 and the
    // whole list is asked for next.
    while (m_cursor >= m_enumeration.size() && ExtendEnumeration()) {
    }
    if (m_cursor >= m_enumeration.size())
        return Succeeded(TWRC_ENDOFLIST);
    identity = m_enumeration[m_cursor++]->identity;
    return Succeeded();
}

TwainResult DataSourceManager::Identity(TW_UINT16 msg, TW_IDENTITY* identity)
{
    switch (msg) {
    case MSG_GETDEFAULT:
        if (const SourceEntry* entry = DefaultEntry()) {
            *identity = entry->identity;
            return Succeeded();
        }
        return Failed(TWCC_NODS);
    case MSG_GETFIRST:
        // MSG_GETNEXT continues from the state reset here. Without a remembered source the
        // fall-through finds the cursor at 0 and the size at 0, and starts with the local devices
        // at once.
        m_enumeration.clear();
        m_enumerationStep = 0;
        m_cursor = 0;
        if (const SourceEntry* remembered = m_sources.Remembered())
            m_enumeration.push_back(remembered);
        [[fallthrough]];
    case MSG_GETNEXT:
        return NextIdentity(*identity);
    case MSG_SET:
        if (const SourceEntry* entry = m_sources.Find(*identity)) {
            // What is stored is the table's own record of the device, not the identity that the
            // client passed in.
            ManagerSettings::SetDefaultSource(entry->device);
            return Succeeded();
        }
        return Failed(TWCC_NODS);
    case MSG_USERSELECT:
        return UserSelect(*identity);
    case MSG_OPENDS:
        return OpenSource(*identity);
    case MSG_CLOSEDS:
        return CloseSource(*identity);
    default:
        return Failed(TWCC_BADPROTOCOL);
    }
}

TwainResult DataSourceManager::UserSelect(TW_IDENTITY& identity)
{
    // The dialog is a widget and needs a QApplication; a client with no Qt application, or only a
    // QCoreApplication, is told that there is no source.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Failed(TWCC_NODS);
    std::vector<const SourceEntry*> all;
    if (!m_sources.ListAll(m_parent, all))
        return Succeeded(TWRC_CANCEL);
    if (all.empty())
        return Failed(TWCC_NODS);
    const SourceEntry* remembered = m_sources.Remembered();
    // Without a remembered source, or with one that is not in the list, this gives the end and the
    // first row is preselected. The list is not empty here, so row 0 exists.
    const auto preselected = std::find(all.begin(), all.end(), remembered);
    SourceSelectDialog dialog(all, preselected == all.end() ? 0 : static_cast<int>(preselected - all.begin()), m_parent);
    // A negative choice would turn into a huge index in the cast below, so it counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen() < 0)
        return Succeeded(TWRC_CANCEL);
    identity = all[static_cast<size_t>(dialog.Chosen())]->identity;
    return Succeeded();
}

TwainResult DataSourceManager::OpenSource(TW_IDENTITY& identity)
{
    if (m_source)
        return Failed(TWCC_MAXCONNECTIONS);
    // An empty product name asks for the default source.
    const SourceEntry* entry = identity.ProductName[0] ? m_sources.Find(identity) : DefaultEntry();
    if (!entry)
        return Failed(TWCC_NODS);
    TW_UINT16 condition = TWCC_SUCCESS;
    m_source = SaneSource::Open(entry->device.deviceName, entry->identity, condition);
    if (!m_source)
        return Failed(condition);
    // The client gets the whole identity back, because later calls are matched to the open source
    // by the Id in it.
    identity = entry->identity;
    return Succeeded();
}

TwainResult DataSourceManager::CloseSource(const TW_IDENTITY& identity)
{
    if (!m_source || identity.Id != m_source->Identity().Id)
        return Failed(TWCC_NODS);
    // Closed all the same: the device was given up, its worker ended.
    return DropSource() ? Succeeded() : TwainResult {TWRC_CHECKSTATUS, TWCC_CHECKDEVICEONLINE};
}

// True also when no source is open, so MSG_CLOSEDSM need not check first. The source object goes
// whatever Close returns, which makes room for the next MSG_OPENDS.
bool DataSourceManager::DropSource()
{
    const bool closed = !m_source || m_source->Close();
    m_source.reset();
    return closed;
}

// The data pointer carries no type, so each case must cast it to the structure that TWAIN assigns
// to its dat. Entry has already turned away a null pointer.
TwainResult DataSourceManager::ToSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (!m_source)
        return Failed(TWCC_BADDEST);
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY:
            return m_source->Capability(msg, *static_cast<TW_CAPABILITY*>(data));
        case DAT_USERINTERFACE:
            return m_source->UserInterface(msg, *static_cast<TW_USERINTERFACE*>(data));
        case DAT_EVENT:
            return msg == MSG_PROCESSEVENT ? m_source->ProcessEvent(*static_cast<TW_EVENT*>(data))
                                           : Failed(TWCC_BADPROTOCOL);
        case DAT_PENDINGXFERS:
            return m_source->PendingTransfers(msg, *static_cast<TW_PENDINGXFERS*>(data));
        case DAT_EVENTDESCRIPTOR:
            return msg == MSG_GET ? m_source->EventDescriptor(*static_cast<TW_INT32*>(data))
                                  : Failed(TWCC_BADPROTOCOL);
        case DAT_STATUSUTF8:
            return msg == MSG_GET ? m_source->StatusText(*static_cast<TW_STATUSUTF8*>(data))
                                  : Failed(TWCC_BADPROTOCOL);
        default:
            return Failed(TWCC_BADPROTOCOL);
        }
    }
    if (dg == DG_IMAGE && msg == MSG_GET) {
        if (dat == DAT_IMAGEINFO)
            return m_source->ImageInfo(*static_cast<TW_IMAGEINFO*>(data));
        if (dat == DAT_IMAGENATIVEXFER)
            return m_source->NativeTransfer(*static_cast<TW_HANDLE*>(data));
    }
    return Failed(TWCC_BADPROTOCOL);
}
