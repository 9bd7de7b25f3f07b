#pragma once

#include <chrono>
#include <optional>
#include <string>

// The frames of a stream socket between the manager and its SANE worker: a 32-bit little-endian
// length, then that many bytes. Bytes of a frame not yet whole stay buffered for the next read.
class FrameReader {
public:
    enum class Result { Frame, Timeout, Closed };

    explicit FrameReader(int fd);
    // Waits for the next whole frame until the deadline (none: without end). Closed when the
    // peer has gone or sent a frame too large to be one of ours.
    Result Next(std::string& frame, std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    bool TakeFrame(std::string& frame);

    int m_fd;
    std::string m_buffer;
};

// Writes one frame whole; false when the peer has gone.
bool WriteFrame(int fd, const std::string& frame);
