#pragma once

#include <chrono>
#include <string>

// The manager's own settings, in twaindsm/twaindsm.conf under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config): the default source (SANE's device name, and what SANE
// said of it, so that it opens without listing the devices), whether only local devices count,
// and how long a scanner may stay silent before its first page (FirstPageSilenceSeconds).
namespace ManagerSettings {

struct Source {
    std::string deviceName;
    std::string vendor;
    std::string model;
    std::string type;
};

Source DefaultSource();
void SetDefaultSource(const Source& source);
bool LocalOnly();
std::chrono::milliseconds FirstPageSilence();

} // namespace ManagerSettings
