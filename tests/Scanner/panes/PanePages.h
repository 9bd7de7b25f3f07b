#pragma once

#include "CxImage.h"

#include <QImage>

// Page images for the pane tests and benchmarks, drawn with QPainter (a QGuiApplication must
// exist) and handed over as a scanner would, as a 1-bit native transfer.

// An A4 page at 300 dpi (2480 x 3508, 1 bit): a black square at the top left, a large title
// beside it, lines of text and a footer, so that a turned or mirrored page shows at once.
QImage LetterPageImage();
// A 1-bit image of any QImage, thresholded at mid grey.
CxImage MonoPage(const QImage& image);
// A white 1-bit page of the given size with the listed pixels black.
CxImage DottedPage(int width, int height, std::initializer_list<QPoint> black);

// The page's top-left square, in page pixels.
inline constexpr int kLogoLeft = 150;
inline constexpr int kLogoTop = 150;
inline constexpr int kLogoSize = 300;
