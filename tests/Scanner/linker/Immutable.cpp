/*
 * Holds one descriptor open from constructor to destructor and switches the immutable flag through
 * it, clearing the flag only where the constructor managed to set it.
 */
#include "Immutable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

Immutable::Immutable(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    m_set = m_fd >= 0 && SetFlag(true);
}

Immutable::~Immutable()
{
    if (m_set)
        SetFlag(false);
    if (m_fd >= 0)
        close(m_fd);
}

bool Immutable::SetFlag(bool on)
{
    int flags = 0;
    if (ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    // Change one bit and keep the others, since FS_IOC_SETFLAGS writes the whole set.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    return ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
}
