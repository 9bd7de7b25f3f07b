#include "PrintJob.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

PrintJob::PrintJob(QPrinter& printer) : m_printer(printer) {}

PrintJob::~PrintJob()
{
    End();
}

void PrintJob::Begin(const QString& documentName)
{
    // Only the printer itself comes from the dialog.
    m_printer.setPageSize(QPageSize(QPageSize::A4));
    m_printer.setPageOrientation(QPageLayout::Portrait);
    m_printer.setPaperSource(QPrinter::Auto);
    m_printer.setCopyCount(1);
    m_printer.setDocName(documentName);
    m_nPagesStarted = 0;
}

bool PrintJob::StartPage()
{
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
