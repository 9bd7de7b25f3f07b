/*
 * Holds one TCP connection and cuts its byte stream into messages. NextMessage, WaitFor and Drain
 * read through Pump, which runs the idle hook, polls for a short slice and queues each finished
 * message, while an unfinished one stays in m_partial until its NUL arrives. Connect has to
 * succeed before anything can be sent or received. The idle hook and the observer run on the
 * caller's thread, inside these calls.
 */
#include "HostPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// Short enough that an in-process server driven by the idle hook answers without noticeable delay.
constexpr int kSliceMs = 5;
constexpr int kConnectRetryMs = 50;

// Never negative, because poll would take a negative time-out as no limit at all.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

Clock::time_point DeadlineIn(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}
}

HostPeer::HostPeer(Idle idle) : m_idle(std::move(idle))
{
}

HostPeer::~HostPeer()
{
    Close();
}

bool HostPeer::Connect(const std::string& address, unsigned port, int timeoutMs)
{
    Close();
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &remote.sin_addr) != 1)
        return false;
    const auto deadline = DeadlineIn(timeoutMs);
    for (;;) {
        // Each attempt gets a new socket, since the state of one whose connect failed is
        // unspecified.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) {
            const int on = 1;
            // Small messages leave at once instead of being held back to be joined with later
            // ones.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_fd = fd;
            m_bPeerClosed = false;
            return true;
        }
        close(fd);
        // Checked after the attempt, so a timeoutMs of 0 still tries once.
        if (RemainingMs(deadline) == 0)
            return false;
        if (m_idle)
            m_idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(kConnectRetryMs));
    }
}

void HostPeer::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    // Half a message and untaken ones are dropped, so they cannot mix with the next connection's.
    // m_bPeerClosed keeps its value until Connect succeeds.
    m_partial.clear();
    m_messages.clear();
}

bool HostPeer::Send(std::string_view message)
{
    std::string bytes(message);
    bytes.push_back('\0');
    return SendRaw(bytes);
}

bool HostPeer::SendRaw(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t sent = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // send may take only a part; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::optional<std::string> HostPeer::NextMessage(int timeoutMs)
{
    const auto deadline = DeadlineIn(timeoutMs);
    // A queued message is returned without a poll, even with a timeoutMs of 0 or after the server
    // has closed.
    while (m_messages.empty()) {
        const int left = RemainingMs(deadline);
        if (left == 0 || !Pump(std::min(left, kSliceMs)))
            break;
    }
    if (m_messages.empty())
        return std::nullopt;
    std::string message = std::move(m_messages.front());
    m_messages.pop_front();
    return message;
}

std::optional<std::string> HostPeer::WaitFor(const std::function<bool(const std::string&)>& match, int timeoutMs)
{
    // One deadline covers all messages, so a stream of unwanted ones does not prolong the wait.
    const auto deadline = DeadlineIn(timeoutMs);
    for (;;) {
        std::optional<std::string> message = NextMessage(RemainingMs(deadline));
        if (!message || match(*message))
            return message;
    }
}

void HostPeer::Drain(int durationMs)
{
    const auto deadline = DeadlineIn(durationMs);
    for (int left = RemainingMs(deadline); left > 0; left = RemainingMs(deadline))
        if (!Pump(std::min(left, kSliceMs)))
            break;
}

bool HostPeer::Pump(int sliceMs)
{
    if (m_fd < 0 || m_bPeerClosed)
        return false;
    if (m_idle)
        m_idle();
    pollfd waiting{m_fd, POLLIN, 0};
    // True means that reading may go on, not that data came.
    if (poll(&waiting, 1, sliceMs) <= 0)
        return true;
    char buffer[4096];
    const ssize_t received = recv(m_fd, buffer, sizeof buffer, 0);
    if (received < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (received <= 0) {
        m_bPeerClosed = true;
        return false;
    }
    // "AB\0C" queues AB and keeps C; a later "D\0" completes CD. Two NULs in a row give an empty
    // message.
    for (ssize_t i = 0; i < received; ++i) {
        if (buffer[i] != '\0') {
            m_partial += buffer[i];
            continue;
        }
        if (m_observer)
            m_observer(m_partial);
        m_messages.push_back(std::move(m_partial));
        // A moved-from string has unspecified content, so it is emptied explicitly.
        m_partial.clear();
    }
    return true;
}
