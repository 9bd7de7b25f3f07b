#include "app/RoleDialogFactory.h"

#include "browser/CBrowserDlg.h"
#include "linker/CLinkerDlg.h"

std::unique_ptr<QDialog> CreateRoleDialog(ScannerRole role)
{
    switch (role) {
    case ScannerRole::InvoiceLinker:
        return std::make_unique<CLinkerDlg>();
    case ScannerRole::InvoiceBrowser:
        return std::make_unique<CBrowserDlg>();
    case ScannerRole::DocumentScanner:
        break;
    }
    return nullptr;
}

std::string RoleName(ScannerRole role)
{
    switch (role) {
    case ScannerRole::InvoiceBrowser: return "Invoice Browser";
    case ScannerRole::InvoiceLinker: return "Invoice Linker";
    case ScannerRole::DocumentScanner: break;
    }
    return "Document Scanner";
}
