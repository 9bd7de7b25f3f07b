#pragma once

#include "RecordBinding.h"
#include "suppliers/Supplier.h"

#include <cstdint>
#include <string>
#include <vector>

// The record binding of the supplier query: the seven columns in query order, each with its
// status word.
class CSuppliersADOData : public CADORecordBinding {
public:
    std::vector<BindingEntry> GetADOBindingEntries() override;

    // The current row as a supplier. A column that delivered no value (NULL, or a value that
    // cannot be converted) gives its empty value (0, empty text, false), never a value
    // left over from an earlier row.
    Supplier ToSupplier() const;

    int32_t NAID = 0;
    std::string NABusName;
    std::string NAUserRef;
    std::string NARecType;
    std::string NASeq;
    VARIANT_BOOL NASimplexScanning = VARIANT_FALSE;
    int32_t NAScanning = 0;

    uint32_t lNAIDStatus = adFldOK;
    uint32_t lNABusNameStatus = adFldOK;
    uint32_t lNAUserRefStatus = adFldOK;
    uint32_t lNARecTypeStatus = adFldOK;
    uint32_t lNASeqStatus = adFldOK;
    uint32_t lNASimplexScanningStatus = adFldOK;
    uint32_t lNAScanningStatus = adFldOK;
};
