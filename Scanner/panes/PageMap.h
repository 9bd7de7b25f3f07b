#pragma once

#include "CxImage.h"

#include <cstdint>
#include <map>
#include <memory>

// Page images by 0-based page number, keys 0 .. n-1 in load order; the map owns its images and
// the preview panes only borrow them.
using PageMap = std::map<int32_t, std::unique_ptr<CxImage>>;
