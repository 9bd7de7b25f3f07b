#pragma once

#include "Raster.h"

// Quarter turns swap width and height; every turn keeps the depth and the palette.
bool RotateQuarter(Raster& raster, bool clockwise);
bool RotateHalf(Raster& raster);
