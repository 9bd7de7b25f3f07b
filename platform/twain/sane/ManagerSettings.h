#pragma once

#include <string>

// The manager's own settings, in twaindsm/twaindsm.conf under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config): the default source and whether only local devices count.
namespace ManagerSettings {

std::string DefaultSource();
void SetDefaultSource(const std::string& deviceName);
bool LocalOnly();

} // namespace ManagerSettings
