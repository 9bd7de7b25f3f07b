#pragma once

#include <QPainter>
#include <QSize>

class QPrinter;

// One print job on a chosen printer: A4, portrait, automatic paper source and the printer's own
// number of copies, whatever was chosen in the print dialog. Pages are started in turn; the job
// ends with the object at the latest.
class PrintJob {
public:
    explicit PrintJob(QPrinter& printer);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Sets the job's document name (an empty name is allowed) and settings; the job itself starts
    // with its first page, so a job without pages prints nothing.
    void Begin(const QString& documentName);
    // Starts the next page, which ends the one before; the first one starts the job. The painter
    // draws on the page in device pixels of the printable area. False when the printer cannot be
    // opened.
    bool StartPage();
    // Ends the last page and the job.
    void End();

    // The printable area in device pixels.
    QSize PrintableSize() const;
    // Whether a page picture of this size can be rendered for the printer at all.
    static bool CanRender(QSize pixels);
    QPainter& Painter() { return m_painter; }

private:
    QPrinter& m_printer;
    QPainter m_painter;
    int m_nPagesStarted = 0;
};
