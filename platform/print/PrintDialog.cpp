#include "PrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
PrintDialogHandler& Handler()
{
    static PrintDialogHandler handler;
    return handler;
}
}

QStringList AvailablePrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

void SetPrintDialogHandler(PrintDialogHandler handler)
{
    Handler() = std::move(handler);
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    if (Handler())
        return Handler()(printer);
    QPrintDialog dialog(&printer, parent);
    // No page range, no selection, no collation, no page setup, no printing to a file.
    dialog.setOptions({});
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}
