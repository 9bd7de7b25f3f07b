/*
 * Maps a role to a new dialog owned by the caller.
 */
#include "app/RoleDialogFactory.h"

#include "browser/CBrowserDlg.h"
#include "linker/CLinkerDlg.h"
#include "scanning/CScannerDlg.h"

std::unique_ptr<QDialog> CreateRoleDialog(ScannerRole role)
{
    switch (role) {
    case ScannerRole::InvoiceLinker:
        return std::make_unique<CLinkerDlg>();
    case ScannerRole::InvoiceBrowser:
        return std::make_unique<CBrowserDlg>();
    case ScannerRole::DocumentScanner:
        // Leaves the switch for the final return, which also serves any value outside the
        // enumeration.
        break;
    }
    return std::make_unique<CScannerDlg>();
}
