#pragma once

#include "DsmLibrary.h"
#include "SaneLibrary.h"
#include "SaneSource.h"
#include "SourceTable.h"

#include <memory>
#include <set>
#include <string>

// The data source manager: answers the TWAIN triplets of one application, with SANE devices as
// its sources and one source open at a time. A device or a SANE library given up (it did not
// return within its bound) is never called again: opening it answers TWCC_CHECKDEVICEONLINE,
// and so does every use of the source list once its listing was given up.
class DataSourceManager {
public:
    TW_UINT16 Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

private:
    TwainResult Parent(TW_UINT16 msg, TwainWindow* parent, pTW_IDENTITY origin);
    TwainResult Identity(TW_UINT16 msg, TW_IDENTITY* identity);
    TwainResult UserSelect(TW_IDENTITY& identity);
    TwainResult OpenSource(TW_IDENTITY& identity);
    TwainResult CloseSource(const TW_IDENTITY& identity);
    TwainResult ToSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Status(pTW_IDENTITY dest, TW_STATUS* status);
    const SourceEntry* DefaultEntry();
    bool IsOpenSource(pTW_IDENTITY dest) const;
    // False when SANE had to be given up while listing its devices.
    bool SourcesListed();
    // False when the source's device had to be given up.
    bool DropSource();
    void GiveUpDevice(const std::string& deviceName);

    bool m_open = false;
    SaneLibrary m_sane;
    // A device was given up inside a SANE call: sane_exit would wait for it, so SANE stays up.
    bool m_keepSane = false;
    std::set<std::string> m_givenUpDevices;
    TwainWindow m_parent = nullptr;
    TW_UINT32 m_nextAppId = 1;
    SourceTable m_sources;
    size_t m_cursor = 0;
    std::unique_ptr<SaneSource> m_source;
    std::string m_sourceDevice;
    TW_UINT16 m_managerCondition = TWCC_SUCCESS;
    TW_UINT16 m_sourceCondition = TWCC_SUCCESS;
};
