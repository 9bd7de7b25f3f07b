#include "DataChannel.h"

#include <poll.h>
#include <sys/ioctl.h>

bool DataChannelEnded(int fd)
{
    pollfd channel {fd, POLLIN | POLLRDHUP, 0};
    if (poll(&channel, 1, 0) != 1)
        return false;
    if (!(channel.revents & (POLLRDHUP | POLLHUP | POLLERR)))
        return false;
    // The writer's last bytes may still wait behind its hang-up.
    int waiting = 0;
    return ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
}
