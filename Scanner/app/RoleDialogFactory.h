#pragma once

#include <QDialog>

#include <memory>

enum class ScannerRole { DocumentScanner, InvoiceBrowser, InvoiceLinker };

// The dialog that runs a role.
std::unique_ptr<QDialog> CreateRoleDialog(ScannerRole role);
