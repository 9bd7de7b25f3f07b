/*
 * Reads and writes length-prefixed frames on a stream socket. Next alternates between cutting a
 * whole frame from the buffer and reading another block into it, so the first bytes of a following
 * frame survive until the next call. WriteFrame builds the same prefix and sends until all bytes
 * are out.
 */
#include "FrameReader.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// A page of a large scanner at its finest resolution is read in blocks far below this.
constexpr uint32_t kMaxFrame = 64u * 1024 * 1024;

// Needs at least four bytes. The cast to uint8_t keeps a negative char from spreading its sign
// bits; the bytes 0, 1, 0, 0 give 256.
uint32_t LengthAt(const std::string& bytes)
{
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return length;
}

int MillisecondsUntil(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    if (!deadline)
        return -1;
    // Rounded up, so 0.4 ms left waits 1 ms instead of timing out early. A passed deadline gives
    // 0, which still lets bytes already there be read.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

} // namespace

FrameReader::FrameReader(int fd) : m_fd(fd)
{
}

bool FrameReader::TakeFrame(std::string& frame)
{
    // The 4 is subtracted from the size because adding it to a 32-bit length near the maximum
    // would wrap.
    if (m_buffer.size() < 4 || m_buffer.size() - 4 < LengthAt(m_buffer))
        return false;
    const uint32_t length = LengthAt(m_buffer);
    frame.assign(m_buffer, 4, length);
    m_buffer.erase(0, 4 + static_cast<size_t>(length));
    return true;
}

FrameReader::Result FrameReader::Next(std::string& frame,
                                      std::optional<std::chrono::steady_clock::time_point> deadline)
{
    char block[64 * 1024];
    for (;;) {
        if (TakeFrame(frame))
            return Result::Frame;
        // Checked before reading on, so an absurd length cannot make the buffer grow towards it.
        if (m_buffer.size() >= 4 && LengthAt(m_buffer) > kMaxFrame)
            return Result::Closed;
        pollfd channel {m_fd, POLLIN, 0};
        const int ready = poll(&channel, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Result::Closed;
        if (ready == 0)
            return Result::Timeout;
        const ssize_t got = read(m_fd, block, sizeof block);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return Result::Closed;
        m_buffer.append(block, static_cast<size_t>(got));
    }
}

bool WriteFrame(int fd, const std::string& frame)
{
    std::string bytes(4, '\0');
    const auto length = static_cast<uint32_t>(frame.size());
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    bytes += frame;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by
        // default end the process.
        const ssize_t wrote = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        sent += static_cast<size_t>(wrote);
    }
    return true;
}
