#include "NamedPipePage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

NamedPipePage::NamedPipePage(const std::string& path, int graceMs) : m_path(path)
{
    m_created = mkfifo(path.c_str(), 0644) == 0;
    if (m_created)
        m_watcher = std::thread([this, graceMs] { Watch(graceMs); });
}

NamedPipePage::~NamedPipePage()
{
    m_stop = true;
    if (m_watcher.joinable())
        m_watcher.join();
}

void NamedPipePage::Watch(int graceMs)
{
    using namespace std::chrono;
    const auto release = steady_clock::now() + milliseconds(graceMs);
    while (!m_stop) {
        std::this_thread::sleep_for(milliseconds(20));
        if (steady_clock::now() < release)
            continue;
        // Opening the writing end without waiting succeeds only while a reader has it open: that
        // reader then sees an empty file and goes on.
        const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_readerWasStuck = true;
            close(fd);
        }
    }
}
