/*
 * Checks when a reader may take a data channel as ended, for sockets and pipes alike. Each case
 * leaves some bytes unread, perhaps closes the writer's end, and then asks at the reader's end.
 */
#include "DataChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Kind { Socket, Pipe };

// A channel as a backend reads it: fds[0] is our end, fds[1] the writer's.
bool MakeChannel(Kind kind, int fds[2])
{
    return kind == Kind::Socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0 : pipe(fds) == 0;
}

TEST(DataChannel, EndedOnlyWhenTheWriterHasGoneAndNothingIsLeft)
{
    const struct {
        Kind kind;
        bool writerGone;
        int bytesLeft;
        bool ended;
    } cases[] = {
        {Kind::Socket, false, 0, false}, {Kind::Socket, false, 3, false}, {Kind::Socket, true, 0, true},
        {Kind::Socket, true, 3, false},  {Kind::Pipe, false, 0, false},   {Kind::Pipe, true, 0, true},
        {Kind::Pipe, true, 3, false},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_TRUE(MakeChannel(c.kind, fds));
        const char bytes[3] = {1, 2, 3};
        // At most 3 bytes go in, which the channel buffers, so the write does not wait for a
        // reader. A count of 0 leaves the channel empty.
        ASSERT_EQ(write(fds[1], bytes, size_t(c.bytesLeft)), c.bytesLeft);
        if (c.writerGone)
            close(fds[1]);
        EXPECT_EQ(DataChannelEnded(fds[0]), c.ended)
            << (c.kind == Kind::Socket ? "socket" : "pipe") << " writer gone " << c.writerGone << " left " << c.bytesLeft;
        close(fds[0]);
        // The writer's end is closed once per case, since a second close could hit a descriptor
        // number in use again.
        if (!c.writerGone)
            close(fds[1]);
    }
}

} // namespace
