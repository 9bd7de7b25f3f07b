#include "SaneLibrary.h"

#include "BatchScanner.h"

#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the caller and the call's thread share: it outlives whichever of the two ends first.
struct BoundedCall {
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    SANE_Status status = SANE_STATUS_GOOD;
};

SANE_Status Start()
{
    SANE_Int version = 0;
    return sane_init(&version, nullptr);
}

SANE_Status End()
{
    sane_exit();
    return SANE_STATUS_GOOD;
}

// A library given up may hold the loader's lock (its end waits in dlclose), and the normal end
// of the process takes that lock to unload every library: the process ends without unloading.
void EndWithoutUnloading(int status, void*)
{
    std::fflush(nullptr);
    _exit(status);
}

} // namespace

bool SaneLibrary::Init()
{
    if (m_up || m_givenUp)
        return m_up;
    SANE_Status status = SANE_STATUS_GOOD;
    if (!RunBounded(&Start, status)) {
        GiveUp();
        return false;
    }
    m_up = status == SANE_STATUS_GOOD;
    return m_up;
}

bool SaneLibrary::Exit()
{
    if (!m_up)
        return true;
    m_up = false;
    SANE_Status status = SANE_STATUS_GOOD;
    if (RunBounded(&End, status))
        return true;
    GiveUp();
    return false;
}

bool SaneLibrary::GivenUp() const
{
    return m_givenUp;
}

void SaneLibrary::GiveUp()
{
    m_givenUp = true;
    on_exit(&EndWithoutUnloading, nullptr);
}

bool SaneLibrary::RunBounded(SANE_Status (*call)(), SANE_Status& status)
{
    auto shared = std::make_shared<BoundedCall>();
    std::thread([shared, call] {
        const SANE_Status result = call();
        {
            std::lock_guard lock(shared->mutex);
            shared->status = result;
            shared->done = true;
        }
        shared->returned.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->returned.wait_for(lock, BatchScanner::kStopBound, [&shared] { return shared->done; }))
        return false;
    status = shared->status;
    return true;
}
