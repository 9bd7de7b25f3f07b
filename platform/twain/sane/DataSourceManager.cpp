#include "DataSourceManager.h"

#include "ManagerSettings.h"
#include "SourceSelectDialog.h"

#include <QApplication>

TW_UINT16 DataSourceManager::Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                                   TW_UINT16 msg, TW_MEMREF data)
{
    if (dg == DG_CONTROL && dat == DAT_STATUS)
        return Status(dest, static_cast<TW_STATUS*>(data));
    if (!data || !origin) {
        m_managerCondition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    TwainResult result;
    if (dest) {
        result = ToSource(dg, dat, msg, data);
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
        if (!m_sane.Init())
            return Failed(m_sane.GivenUp() ? TWCC_CHECKDEVICEONLINE : TWCC_BUMMER);
        m_parent = *parent;
        origin->Id = m_nextAppId++;
        m_open = true;
        return Succeeded();
    }
    if (msg == MSG_CLOSEDSM) {
        if (!m_open)
            return Failed(TWCC_SEQERROR);
        DropSource();
        m_sources.Clear();
        const bool ended = m_keepSane || m_sane.Exit();
        m_open = false;
        m_parent = nullptr;
        // Closed all the same: SANE was given up and is never called again.
        return ended ? Succeeded() : TwainResult {TWRC_CHECKSTATUS, TWCC_CHECKDEVICEONLINE};
    }
    return Failed(TWCC_BADPROTOCOL);
}

const SourceEntry* DataSourceManager::DefaultEntry()
{
    if (const SourceEntry* saved = m_sources.FindDevice(ManagerSettings::DefaultSource()))
        return saved;
    const std::vector<SourceEntry>& entries = m_sources.Entries();
    return entries.empty() ? nullptr : &entries.front();
}

bool DataSourceManager::SourcesListed()
{
    m_sources.Entries();
    if (!m_sources.GivenUp())
        return true;
    m_sane.GiveUp();
    return false;
}

TwainResult DataSourceManager::Identity(TW_UINT16 msg, TW_IDENTITY* identity)
{
    if (msg != MSG_CLOSEDS && !SourcesListed())
        return Failed(TWCC_CHECKDEVICEONLINE);
    const std::vector<SourceEntry>& entries = m_sources.Entries();
    switch (msg) {
    case MSG_GETDEFAULT:
        if (const SourceEntry* entry = DefaultEntry()) {
            *identity = entry->identity;
            return Succeeded();
        }
        return Failed(TWCC_NODS);
    case MSG_GETFIRST:
        m_cursor = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (m_cursor >= entries.size())
            return Succeeded(TWRC_ENDOFLIST);
        *identity = entries[m_cursor++].identity;
        return Succeeded();
    case MSG_SET:
        if (const SourceEntry* entry = m_sources.Find(*identity)) {
            ManagerSettings::SetDefaultSource(entry->deviceName);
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
    const std::vector<SourceEntry>& entries = m_sources.Entries();
    if (entries.empty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Failed(TWCC_NODS);
    const SourceEntry* preselected = DefaultEntry();
    SourceSelectDialog dialog(entries, static_cast<int>(preselected - entries.data()), m_parent);
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen() < 0)
        return Succeeded(TWRC_CANCEL);
    identity = entries[static_cast<size_t>(dialog.Chosen())].identity;
    return Succeeded();
}

TwainResult DataSourceManager::OpenSource(TW_IDENTITY& identity)
{
    if (m_source)
        return Failed(TWCC_MAXCONNECTIONS);
    const SourceEntry* entry = identity.ProductName[0] ? m_sources.Find(identity) : DefaultEntry();
    if (!entry)
        return Failed(TWCC_NODS);
    if (m_givenUpDevices.count(entry->deviceName))
        return Failed(TWCC_CHECKDEVICEONLINE);
    TW_UINT16 condition = TWCC_SUCCESS;
    m_source = SaneSource::Open(entry->deviceName, entry->identity, condition);
    if (!m_source) {
        if (condition == TWCC_CHECKDEVICEONLINE)
            GiveUpDevice(entry->deviceName);
        return Failed(condition);
    }
    m_sourceDevice = entry->deviceName;
    identity = entry->identity;
    return Succeeded();
}

TwainResult DataSourceManager::CloseSource(const TW_IDENTITY& identity)
{
    if (!m_source || identity.Id != m_source->Identity().Id)
        return Failed(TWCC_NODS);
    // Closed all the same: the device was given up and is never called again.
    return DropSource() ? Succeeded() : TwainResult {TWRC_CHECKSTATUS, TWCC_CHECKDEVICEONLINE};
}

bool DataSourceManager::DropSource()
{
    const bool closed = !m_source || m_source->Close();
    if (!closed)
        GiveUpDevice(m_sourceDevice);
    m_source.reset();
    m_sourceDevice.clear();
    return closed;
}

void DataSourceManager::GiveUpDevice(const std::string& deviceName)
{
    m_keepSane = true;
    m_givenUpDevices.insert(deviceName);
}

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
