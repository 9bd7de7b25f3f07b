#pragma once

#include "ManagerSettings.h"
#include "SaneWorker.h"

#include <optional>
#include <vector>

// SANE's list of devices, asked of a worker of its own: a listing can take minutes (a network
// scanner host that drops every packet), and nothing need wait for it.
class DeviceListing {
public:
    explicit DeviceListing(bool localOnly);
    // A listing still under way is ended with its worker.
    ~DeviceListing();
    // The list once it has come (kept from then on); an empty one when the worker failed.
    // Never waits.
    std::optional<std::vector<ManagerSettings::Source>> Listed();
    // Waits for the list, bound at most; none when it has not come by then.
    std::optional<std::vector<ManagerSettings::Source>> Wait(std::chrono::milliseconds bound);
    // Readable when the worker may have answered.
    int Descriptor() const;

private:
    SaneWorker m_worker;
    std::optional<std::vector<ManagerSettings::Source>> m_devices;
};
