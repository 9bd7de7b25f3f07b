#include "PrintJob.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>

PrintJob::PrintJob(const QString& printerName, const QString& documentName)
    : m_printer(QPrinter::HighResolution),
      m_bPrinterExists(!printerName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(printerName))
{
    m_printer.setOutputFormat(QPrinter::NativeFormat);
    if (m_bPrinterExists)
        m_printer.setPrinterName(printerName);
    m_printer.setPageSize(QPageSize(QPageSize::A4));
    m_printer.setPageOrientation(QPageLayout::Portrait);
    m_printer.setPaperSource(QPrinter::Auto);
    // The printable area is what the printer itself can reach, not Qt's default margins.
    m_printer.setPageMargins(m_printer.pageLayout().minimumMargins(), m_printer.pageLayout().units());
    m_printer.setDocName(documentName);
}

PrintJob::~PrintJob()
{
    End();
}

bool PrintJob::PrinterExists() const
{
    return m_bPrinterExists;
}

bool PrintJob::StartPage()
{
    if (!m_bPrinterExists)
        return false;
    // The painter's begin opens the printer and its first page.
    if (m_nPagesStarted == 0 && !m_painter.begin(&m_printer))
        return false;
    if (m_nPagesStarted > 0)
        m_printer.newPage();
    ++m_nPagesStarted;
    m_painter.resetTransform();
    return true;
}

void PrintJob::End()
{
    if (m_painter.isActive())
        m_painter.end();
}

QSize PrintJob::PrintableSize() const
{
    return m_printer.pageLayout().paintRectPixels(m_printer.resolution()).size();
}

bool PrintJob::CanRender(QSize pixels)
{
    // An empty page prints as a blank sheet.
    if (pixels.isEmpty())
        return true;
    return !QImage(pixels, QImage::Format_RGB32).isNull();
}
