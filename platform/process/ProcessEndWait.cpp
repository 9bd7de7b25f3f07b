/*
 * Polls a pidfd, which turns readable when its process ends, until a fixed point in time.
 */
#include "ProcessEndWait.h"

#include <poll.h>

#include <cerrno>

bool EndsBefore(int pidfd, std::chrono::steady_clock::time_point until)
{
    using namespace std::chrono;
    for (;;) {
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        pollfd ended{pidfd, POLLIN, 0};
        // A deadline already past polls with 0, one look without waiting; a negative timeout would
        // wait without bound.
        const int result = poll(&ended, 1, left > 0 ? static_cast<int>(left) : 0);
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}
