/*
 * Binds the seven columns of the supplier query to member buffers, each with a status word, and
 * builds a Supplier from the buffers of the current row, so ToSupplier must run before the
 * recordset moves on.
 */
#include "suppliers/CSuppliersADOData.h"

namespace {
template <typename T>
T Delivered(const T& value, uint32_t status)
{
    return status == adFldOK ? value : T{};
}
}

std::vector<BindingEntry> CSuppliersADOData::GetADOBindingEntries()
{
    // Ordinals count from 1 and follow the select list of kSupplierQuery, so a column moved there
    // must move here too.
    return {
        {1, &NAID, &lNAIDStatus},
        {2, &NABusName, &lNABusNameStatus},
        {3, &NAUserRef, &lNAUserRefStatus},
        {4, &NARecType, &lNARecTypeStatus},
        {5, &NASeq, &lNASeqStatus},
        {6, &NASimplexScanning, &lNASimplexScanningStatus},
        {7, &NAScanning, &lNAScanningStatus},
    };
}

Supplier CSuppliersADOData::ToSupplier() const
{
    Supplier supplier;
    supplier.NAID = Delivered(NAID, lNAIDStatus);
    supplier.SetBusName(Delivered(NABusName, lNABusNameStatus));
    supplier.SetUserRef(Delivered(NAUserRef, lNAUserRefStatus));
    supplier.SetRecType(Delivered(NARecType, lNARecTypeStatus));
    supplier.SetSeq(Delivered(NASeq, lNASeqStatus));
    // VARIANT_TRUE is -1, not 1, hence the comparison with VARIANT_FALSE.
    supplier.NASimplexScanning = Delivered(NASimplexScanning, lNASimplexScanningStatus) != VARIANT_FALSE;
    supplier.NAScanning = Delivered(NAScanning, lNAScanningStatus);
    return supplier;
}
