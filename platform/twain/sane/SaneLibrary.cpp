#include "SaneLibrary.h"

#include "BatchScanner.h"
#include "BoundedCall.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace {

SANE_Status Start()
{
    SANE_Int version = 0;
    return sane_init(&version, nullptr);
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
    const std::optional<SANE_Status> status = ValueWithinBound<SANE_Status>(&Start, BatchScanner::kStopBound);
    if (!status) {
        GiveUp();
        return false;
    }
    m_up = *status == SANE_STATUS_GOOD;
    return m_up;
}

bool SaneLibrary::Exit()
{
    if (m_givenUp)
        return false;
    if (!m_up)
        return true;
    m_up = false;
    if (RunWithinBound(&sane_exit, BatchScanner::kStopBound))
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
    if (m_givenUp)
        return;
    m_up = false;
    m_givenUp = true;
    on_exit(&EndWithoutUnloading, nullptr);
}
