#pragma once

#include "DsmLibrary.h"
#include "SaneSource.h"
#include "SourceTable.h"

#include <memory>
#include <string>
#include <vector>

// The data source manager: answers the TWAIN triplets of one application, with SANE devices as
// its sources and one source open at a time. SANE runs only in worker processes: a device that
// did not answer in time costs its worker, and the next opening starts a fresh one.
class DataSourceManager {
public:
    TW_UINT16 Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

private:
    TwainResult Parent(TW_UINT16 msg, TwainWindow* parent, pTW_IDENTITY origin);
    TwainResult Identity(TW_UINT16 msg, TW_IDENTITY* identity);
    TwainResult NextIdentity(TW_IDENTITY& identity);
    // The enumeration's next step of sources: local devices, then SANE's whole list; false when
    // none is left.
    bool ExtendEnumeration();
    void Enumerate(const std::vector<const SourceEntry*>& sources);
    TwainResult UserSelect(TW_IDENTITY& identity);
    TwainResult OpenSource(TW_IDENTITY& identity);
    TwainResult CloseSource(const TW_IDENTITY& identity);
    TwainResult ToSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Status(pTW_IDENTITY dest, TW_STATUS* status);
    const SourceEntry* DefaultEntry();
    bool IsOpenSource(pTW_IDENTITY dest) const;
    // False when the source's device had to be given up.
    bool DropSource();

    bool m_open = false;
    TwainWindow m_parent = nullptr;
    TW_UINT32 m_nextAppId = 1;
    SourceTable m_sources;
    std::vector<const SourceEntry*> m_enumeration;
    int m_enumerationStep = 0;
    size_t m_cursor = 0;
    std::unique_ptr<SaneSource> m_source;
    TW_UINT16 m_managerCondition = TWCC_SUCCESS;
    TW_UINT16 m_sourceCondition = TWCC_SUCCESS;
};
