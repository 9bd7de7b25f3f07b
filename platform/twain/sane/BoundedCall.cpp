#include "BoundedCall.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the caller and the call's thread share: it outlives whichever of the two ends first.
struct CallState {
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
};

} // namespace

bool RunWithinBound(std::function<void()> call, std::chrono::milliseconds bound)
{
    auto state = std::make_shared<CallState>();
    std::thread([state, call = std::move(call)] {
        call();
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->returned.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    return state->returned.wait_for(lock, bound, [&state] { return state->done; });
}
