/*
 * Clears the calling thread's effective capabilities and puts the saved sets back in the
 * destructor, which must run on the same thread.
 */
#include "ThreadWithoutCapabilities.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {
// The calls themselves: they change the calling thread alone, where libcap may change them all.
bool Get(__user_cap_data_struct* data)
{
    // Pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool Set(const __user_cap_data_struct* data)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}
}

ThreadWithoutCapabilities::ThreadWithoutCapabilities()
{
    if (!Get(m_former))
        return;
    __user_cap_data_struct without[_LINUX_CAPABILITY_U32S_3]{};
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) {
        // The permitted set is copied unchanged, as capset could not raise the effective one again
        // without it.
        without[i] = m_former[i];
        without[i].effective = 0;
    }
    m_dropped = Set(without);
}

ThreadWithoutCapabilities::~ThreadWithoutCapabilities()
{
    if (m_dropped)
        Set(m_former);
}
