#pragma once

#include <functional>

class QPrinter;
class QWidget;

// The print dialog: the user picks a printer; there is no page range, no selection and no
// printing to a file. True when the user pressed OK; printer then names the chosen printer.
// Like a message box it runs a nested event loop.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);

// Replaces the dialog for tests (it may set up printer as a user would); an empty handler
// restores the real one.
using PrintDialogHandler = std::function<bool(QPrinter& printer)>;
void SetPrintDialogHandler(PrintDialogHandler handler);
