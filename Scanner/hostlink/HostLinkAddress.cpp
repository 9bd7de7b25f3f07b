/*
 * Reads the host link's listening address from the scanner settings, with loopback as default.
 */
#include "hostlink/HostLinkAddress.h"

#include "app/ScannerSettings.h"

namespace {
constexpr const char* kDefaultListenAddress = "127.0.0.1";
}

std::string HostLinkListenAddress()
{
    return GetScannerSetting("ListenAddress", kDefaultListenAddress);
}
