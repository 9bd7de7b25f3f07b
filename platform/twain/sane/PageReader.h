#pragma once

#include "ScanDevice.h"
#include "ScannedPage.h"

#include <atomic>

// Reads one page from a device. A page shorter than its announced height is filled with white,
// a page of unknown height ends where the data ends, a longer one is cut. The cancel flag is
// looked at after each block: SANE's test backend can hang on a cancel between a successful
// start and the first read. A failed start is cancelled at once.
// GOOD with the page; the device's status otherwise (NO_DOCS for an empty feeder, CANCELLED,
// UNSUPPORTED for frames other than one-pass gray or RGB, IO_ERROR for a page without rows).
SANE_Status ReadPage(ScanDevice& device, const std::atomic<bool>& cancel, ScannedPage& page);
