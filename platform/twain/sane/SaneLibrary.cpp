#include "SaneLibrary.h"

#include "BatchScanner.h"
#include "BoundedCall.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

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
    if (m_givenUp)
        return false;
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
    if (m_givenUp)
        return;
    m_up = false;
    m_givenUp = true;
    on_exit(&EndWithoutUnloading, nullptr);
}

bool SaneLibrary::RunBounded(SANE_Status (*call)(), SANE_Status& status)
{
    auto result = std::make_shared<SANE_Status>(SANE_STATUS_GOOD);
    if (!RunWithinBound([result, call] { *result = call(); }, BatchScanner::kStopBound))
        return false;
    status = *result;
    return true;
}
