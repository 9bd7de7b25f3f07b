#pragma once

#include <QImage>
#include <QString>

#include <string>

// What poppler's tools make of a PDF file.

// One field of pdfinfo's report ("Pages", "Page size"), or "<none>".
std::string PdfInfoField(const QString& pdf, const QString& key);
// One page (1-based) rendered by pdftoppm at dpi; a null image when it cannot be rendered.
QImage RenderPdfPage(const QString& pdf, int page, int dpi);
