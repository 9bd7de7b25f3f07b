#pragma once

#include <string>

// The address the host link listens on: "127.0.0.1" (the host runs on this computer), unless
// Scanner_Settings.vkn next to the program names another with a ListenAddress= line.
std::string HostLinkListenAddress();
