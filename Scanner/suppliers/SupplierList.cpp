/*
 * Fills the supplier map from the database, or with one fixed record in accounts mode.
 * LoadSuppliers creates the command first, because that step connects and ReadSupplierRecords
 * gives up while m_bConnected is false. ReadRows checks the result's shape, binds one row object
 * and copies it out at each step; its ComErrors end in the catch of ReadSupplierRecords, which
 * logs them and returns false.
 */
#include "suppliers/SupplierList.h"

#include "suppliers/CBase_ADO.h"
#include "app/CScannerApp.h"
#include "suppliers/CSuppliersADOData.h"
#include "app/Log.h"
#include "MessageBox.h"

namespace {
// The one supplier of accounts mode (-A), made from -S and -D.
Supplier AccountsPseudoSupplier(const CScannerApp& app)
{
    Supplier s;
    // With sequence "AAA" this id gives the key "AAA-000000001".
    s.NAID = -1;
    s.NABusName = "Zelvo Accounts";
    s.NAUserRef = "ZAC";
    s.NARecType = "S";
    s.NASeq = "AAA";
    s.NASimplexScanning = app.m_bSimplex;
    s.NAScanning = app.m_nScanning;
    return s;
}

constexpr long kSupplierColumns = 7;

// Runs the query and stores its suppliers; a ComError leaves the rows stored so far.
bool ReadRows(const CommandPtr& command, SupplierMap& map)
{
    WriteLog("Execute");
    // Thrown rather than returned, so that a missing command is logged like a failed query.
    if (!command)
        throw ComError(E_POINTER);
    const RecordsetPtr recordset = command->Execute(adCmdText);

    const long columns = recordset->GetFieldCount();
    WriteLog("GetCount = " + std::to_string(columns));
    if (columns != kSupplierColumns) {
        WriteLog("Wrong number of columns retrieved from '" + command->GetCommandText() + "'");
        return false;
    }
    // An empty table counts as a successful read and needs no binding.
    if (recordset->IsEOF())
        return true;

    CSuppliersADOData row;
    const HRESULT hr = recordset->BindToRecordset(row);
    if (Failed(hr)) {
        ShowBox("Failed to bind to recordset. HR = " + std::to_string(hr), BoxIcon::Plain, BoxButtons::Ok);
        throw ComError(hr);
    }

    int rowCount = 0;
    while (!recordset->IsEOF()) {
        // Counted before the record type is tested, so the logged RowCount can exceed the number
        // of suppliers stored.
        ++rowCount;
        const Supplier supplier = row.ToSupplier();
        if (supplier.NARecType.find('S') != std::string::npos)
            StoreSupplier(map, supplier);
        recordset->MoveNext();
    }
    WriteLog("RowCount = " + std::to_string(rowCount));
    recordset->Close();
    return true;
}
}

bool ReadSupplierRecords(const CommandPtr& command, SupplierMap& map)
{
    if (!CBase_ADO::m_bConnected)
        return false;
    const CScannerApp& app = GetScannerApp();
    if (app.m_bAccountsMode) {
        StoreSupplier(map, AccountsPseudoSupplier(app));
        return true;
    }
    try {
        return ReadRows(command, map);
    } catch (const ComError& error) {
        WriteLog("Caught _com_error. hr = " + HresultHex(error.Error()) + " - Error: " + error.ErrorMessage());
        // Always false: a failed read is not run again.
        return LogDatabaseError(error);
    }
}

bool CScannerApp::LoadSuppliers()
{
    // Emptying the map first means a failed load leaves no old suppliers, and pointers from
    // FindSupplierById do not survive a reload.
    m_suppliers.clear();
    const CommandPtr command = CBase_ADO::CreateInstance(kSupplierQuery);
    return ReadSupplierRecords(command, m_suppliers);
}
