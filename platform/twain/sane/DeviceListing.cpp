/*
 * Asks a worker for SANE's devices and keeps the list once it is known. The constructor posts the
 * request, Listed looks for the answer without waiting, and Wait calls Listed between polls of the
 * worker's channel. The worker is killed once its answer is taken, and by the destructor in any
 * case.
 */
#include "DeviceListing.h"

#include "WireReader.h"
#include "WorkerRequest.h"

#include <poll.h>

namespace {

// An answer holds a status, a count, then four texts for each device. A text that cannot be read
// discards the whole list, so no partial one is returned.
std::vector<ManagerSettings::Source> Devices(const std::string& answer)
{
    WireReader reader(answer);
    int64_t status = 0, count = 0;
    std::vector<ManagerSettings::Source> devices;
    if (!reader.Int(status) || status != SANE_STATUS_GOOD || !reader.Int(count))
        return devices;
    for (int64_t i = 0; i < count; ++i) {
        ManagerSettings::Source device;
        if (!reader.Text(device.deviceName) || !reader.Text(device.vendor) || !reader.Text(device.model)
            || !reader.Text(device.type))
            return {};
        devices.push_back(std::move(device));
    }
    return devices;
}

} // namespace

DeviceListing::DeviceListing(bool localOnly)
{
    if (m_worker.Launch())
        m_worker.Post(RequestOf(WorkerRequest::ListDevices).Int(localOnly).Message());
}

DeviceListing::~DeviceListing()
{
    m_worker.Kill();
}

std::optional<std::vector<ManagerSettings::Source>> DeviceListing::Listed()
{
    if (m_devices)
        return m_devices;
    // A worker that is no longer usable yields an empty list, not none, which ends Wait before its
    // bound.
    if (const std::optional<std::string> answer = m_worker.TakeAnswer()) {
        m_devices = Devices(*answer);
        // Its work is done: SANE need not stay up for it.
        m_worker.Kill();
    } else if (!m_worker.Usable())
        m_devices.emplace();
    return m_devices;
}

std::optional<std::vector<ManagerSettings::Source>> DeviceListing::Wait(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (std::optional<std::vector<ManagerSettings::Source>> devices = Listed())
            return devices;
        // Measured against the fixed deadline, so wake-ups without an answer do not lengthen the
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd channel {Descriptor(), POLLIN, 0};
        poll(&channel, 1, static_cast<int>(left.count()));
    }
}

int DeviceListing::Descriptor() const
{
    return m_worker.Descriptor();
}
