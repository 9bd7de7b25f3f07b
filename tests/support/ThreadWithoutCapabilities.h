#pragma once

#include <linux/capability.h>

// The calling thread without its effective capabilities for as long as the object lives, as an
// ordinary user's program runs: root then meets the same walls in /proc as any user, for a
// process that made itself unreadable, say. The permitted ones stay, so they come back with the
// object. Dropped() is false where the system refused.
class ThreadWithoutCapabilities {
public:
    ThreadWithoutCapabilities();
    ~ThreadWithoutCapabilities();
    ThreadWithoutCapabilities(const ThreadWithoutCapabilities&) = delete;
    ThreadWithoutCapabilities& operator=(const ThreadWithoutCapabilities&) = delete;

    bool Dropped() const { return m_dropped; }

private:
    __user_cap_data_struct m_former[_LINUX_CAPABILITY_U32S_3]{};
    bool m_dropped = false;
};
