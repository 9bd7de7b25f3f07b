#pragma once

#include <QDialog>

#include <memory>
#include <string>

enum class ScannerRole { DocumentScanner, InvoiceBrowser, InvoiceLinker };

// The dialog that runs a role, or null while that role's dialog is not part of the program.
std::unique_ptr<QDialog> CreateRoleDialog(ScannerRole role);

// "Document Scanner", "Invoice Browser", "Invoice Linker".
std::string RoleName(ScannerRole role);
