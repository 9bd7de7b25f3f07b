#pragma once

#include "CxImage.h"
#include "Raster.h"
#include "Resolution.h"

#include <string>

// What a page image holds; shared by the files that implement CxImage.
struct CxImage::Data {
    uint32_t type = CXIMAGE_FORMAT_UNKNOWN;
    Raster raster;
    Resolution resolution;
    uint32_t codecOption = 0;
    std::string path;

    Data() = default;
    Data(const Data& other)
        : type(other.type), raster(other.raster.Clone()), resolution(other.resolution),
          codecOption(other.codecOption), path(other.path)
    {
    }
};
