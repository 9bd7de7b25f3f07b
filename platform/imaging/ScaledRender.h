#pragma once

#include "Raster.h"

#include <QImage>
#include <QRect>

// The 32-bit screen rendering behind CxImage::RenderScaled (see there for the mapping).
QImage RenderScaled(const Raster& raster, float scale, const QRect& deviceArea);
