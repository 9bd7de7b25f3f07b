#pragma once

#include "SaneOptions.h"
#include "TwainResult.h"

#include <string>

// The capabilities a client negotiates, answered from and written to the device's SANE options:
// resolution, pixel type (black and white as Lineart, or 1-bit Gray where there is no Lineart),
// the A4 area, duplex through the feeder's duplex source, and the transfer count.
class SaneCapabilities {
public:
    explicit SaneCapabilities(SaneWorker& worker);

    TwainResult Get(TW_CAPABILITY& capability);
    TwainResult Set(const TW_CAPABILITY& capability);

    // Before a batch: chooses the paper source, then writes the other settings again, since a
    // change of source may reset them.
    void ApplyForBatch();
    // Pages the batch may read; 0 means until the feeder is empty.
    int PageLimit() const;
    double Resolution() const;

private:
    TwainResult SetResolution(double dotsPerInch);
    TwainResult SetPixelType(TW_UINT16 type);
    TwainResult SetSize(TW_UINT16 size);
    TwainResult SetDuplex(bool enabled);
    TwainResult SetTransferCount(TW_INT16 count);
    std::string DuplexSource() const;
    std::string FeederSource() const;
    TW_UINT32 Current(TW_UINT16 cap, TW_UINT16& itemType) const;

    SaneOptions m_options;
    TW_INT16 m_xferCount = -1;
    bool m_duplexEnabled = false;
    bool m_feeder = false;
    TW_UINT16 m_pixelType = TWPT_GRAY;
    TW_UINT16 m_size = TWSS_NONE;
    double m_resolution = 0;
};
