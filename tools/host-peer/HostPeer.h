#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The host's end of the host link: a blocking TCP client that sends NUL-ended messages and cuts
// what arrives into messages at NUL bytes. Waiting is done in short polls; between them the idle
// hook runs, so a test can keep an in-process server's event loop going.
class HostPeer {
public:
    using Idle = std::function<void()>;
    using Observer = std::function<void(const std::string& message)>;

    explicit HostPeer(Idle idle = {});
    ~HostPeer();
    HostPeer(const HostPeer&) = delete;
    HostPeer& operator=(const HostPeer&) = delete;

    // Tries to connect until it succeeds or timeoutMs has passed (the program may still be starting).
    bool Connect(const std::string& address, unsigned port, int timeoutMs);
    void Close();

    // message and its NUL.
    bool Send(std::string_view message);
    // Bytes exactly as given, in one send: tests shape the segments the server sees.
    bool SendRaw(std::string_view bytes);

    // The oldest message not yet taken, waiting at most timeoutMs; none on time-out or once the
    // server has closed and every message is taken.
    std::optional<std::string> NextMessage(int timeoutMs);
    // Takes messages until one satisfies match, which is returned; the others are dropped.
    std::optional<std::string> WaitFor(const std::function<bool(const std::string&)>& match, int timeoutMs);
    // Reads whatever arrives within durationMs; the messages stay queued for NextMessage.
    void Drain(int durationMs);

    // The server closed the connection (end of file or an error).
    bool PeerClosed() const { return m_bPeerClosed; }
    // Called with each message as it is cut from the stream.
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

private:
    // One poll of at most sliceMs and a receive when data waits; false once the peer has closed.
    bool Pump(int sliceMs);

    int m_fd = -1;
    bool m_bPeerClosed = false;
    std::string m_partial;
    std::deque<std::string> m_messages;
    Idle m_idle;
    Observer m_observer;
};
