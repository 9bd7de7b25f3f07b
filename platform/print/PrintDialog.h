#pragma once

#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

// The names of the printers the print system (CUPS) offers; empty when it has none or is not
// running.
QStringList AvailablePrinters();

// The print dialog: the user picks a printer. Page range, selection, collation, page setup and
// printing to a file are hidden; whatever else the dialog still offers is for the caller to
// leave out of the job. True when the user pressed OK; printer then names the chosen printer.
// Like a message box it runs a nested event loop.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);

// Replaces the dialog for tests (it may set up printer as a user would); an empty handler
// restores the real one.
using PrintDialogHandler = std::function<bool(QPrinter& printer)>;
void SetPrintDialogHandler(PrintDialogHandler handler);
