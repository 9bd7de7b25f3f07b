/*
 * Runs poppler's command line tools and turns their output into values a test can compare.
 */
#include "PdfPages.h"

#include <QProcess>
#include <QTemporaryDir>

std::string PdfInfoField(const QString& pdf, const QString& key)
{
    QProcess process;
    process.start("pdfinfo", {pdf});
    // Reached when pdfinfo cannot start or takes over a minute.
    if (!process.waitForFinished(60000))
        return "<pdfinfo failed>";
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith(key + ":"))
            return line.mid(key.size() + 1).trimmed().toStdString();
    return "<none>";
}

QImage RenderPdfPage(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    QProcess render;
    // With -singlefile the name gets no page number, so the result is page.png, loaded before dir
    // removes it.
    render.start("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                              "-png", "-singlefile", pdf, dir.filePath("page")});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {};
    return QImage(dir.filePath("page.png"));
}
