#pragma once

#include "ScanDevice.h"
#include "ScannedPage.h"

#include <atomic>

// Reads one page from a device. A page shorter than its announced height is filled with white,
// a page of unknown height ends where the data ends, a longer one is cut. The cancel flag is
// looked at after each block: SANE's test backend can hang on a cancel between a successful
// start and the first read.
// GOOD with the page; the device's status otherwise (NO_DOCS for an empty feeder, CANCELLED,
// UNSUPPORTED for frames other than one-pass gray or RGB, IO_ERROR for a page without rows).
// Any status but GOOD leaves the device for the caller to cancel once it has reported the
// status: a device that failed may never return from the cancel.
SANE_Status ReadPage(ScanDevice& device, const std::atomic<bool>& cancel, ScannedPage& page);
