#pragma once

#include <atomic>
#include <string>
#include <thread>

// A named pipe under a page's name. A program that opens it to read would wait for a writer for
// good; so that a test fails instead of hanging, a watcher thread releases any reader still stuck
// on it after a grace period, and remembers that it had to.
class NamedPipePage {
public:
    explicit NamedPipePage(const std::string& path, int graceMs = 2000);
    ~NamedPipePage();
    NamedPipePage(const NamedPipePage&) = delete;
    NamedPipePage& operator=(const NamedPipePage&) = delete;

    bool Created() const { return m_created; }
    // Whether a reader was found blocked on the pipe.
    bool ReaderWasStuck() const { return m_readerWasStuck; }

private:
    void Watch(int graceMs);

    std::string m_path;
    bool m_created = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_readerWasStuck{false};
    std::thread m_watcher;
};
