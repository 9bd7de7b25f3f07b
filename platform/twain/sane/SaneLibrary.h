#pragma once

#include <sane/sane.h>

// SANE's start and end for the manager. Each runs on a thread of its own and is waited for
// BatchScanner::kStopBound at most, so the client's thread never waits on SANE without bound: a
// library that does not return is given up, its thread left to itself and SANE never called
// again in this process.
class SaneLibrary {
public:
    // True once SANE is up, also when it already was; false when it fails to start or was given up.
    bool Init();
    // Ends SANE when it is up; false when it had to be given up, then or before.
    bool Exit();
    bool GivenUp() const;
    // Another call into SANE did not return in time: SANE is never called again, not even to end it.
    void GiveUp();

private:
    bool m_up = false;
    bool m_givenUp = false;
};
