#pragma once

#include <QPainter>
#include <QPrinter>
#include <QSize>
#include <QString>

// One print job on a named printer, built afresh: the printer's own defaults (its number of
// copies among them), then A4, portrait and automatic paper source. Nothing else chosen in the
// print dialog (page range, odd or even pages, two-sided printing, page order, pages per sheet,
// copies) reaches the job. Pages are started in turn; the job ends with the object at the latest.
class PrintJob {
public:
    PrintJob(const QString& printerName, const QString& documentName);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Whether the print system knows the printer; a job on one it does not know prints nothing.
    bool PrinterExists() const;
    // Starts the next page, which ends the one before; the first one starts the job, so a job
    // without pages prints nothing. The painter draws on the page in device pixels of the
    // printable area. False when the printer cannot be opened.
    bool StartPage();
    // Ends the last page and hands the job to the print system.
    void End();

    // The printable area in device pixels.
    QSize PrintableSize() const;
    // Whether a page picture of this size can be rendered for the printer at all.
    static bool CanRender(QSize pixels);
    QPainter& Painter() { return m_painter; }

private:
    QPrinter m_printer;
    QPainter m_painter;
    bool m_bPrinterExists = false;
    int m_nPagesStarted = 0;
};
