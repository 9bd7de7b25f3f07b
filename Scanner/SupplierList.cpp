#include "CScannerApp.h"

namespace {
// The one supplier of accounts mode (-A), made from -S and -D.
Supplier AccountsPseudoSupplier(const CScannerApp& app)
{
    Supplier s;
    s.NAID = -1;
    s.NABusName = "Zelvo Accounts";
    s.NAUserRef = "ZAC";
    s.NARecType = "S";
    s.NASeq = "AAA";
    s.NASimplexScanning = app.m_bSimplex;
    s.NAScanning = app.m_nScanning;
    return s;
}
}

bool CScannerApp::LoadSuppliers()
{
    m_suppliers.clear();
    if (m_bAccountsMode) {
        StoreSupplier(m_suppliers, AccountsPseudoSupplier(*this));
        return true;
    }
    // Reading the host's database comes with the database layer.
    return false;
}
