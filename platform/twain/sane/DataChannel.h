#pragma once

// Whether a device's data channel (the descriptor that sane_get_select_fd gives) has ended:
// its writer has gone and nothing is left to read. A read of a backend over such a channel can
// only come back empty.
bool DataChannelEnded(int fd);
