#include "BatchScanner.h"

#include "PageReader.h"

#include <sys/eventfd.h>
#include <unistd.h>

BatchScanner::BatchScanner() : m_eventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

BatchScanner::~BatchScanner()
{
    Stop();
    if (m_eventFd >= 0)
        close(m_eventFd);
}

int BatchScanner::EventDescriptor() const
{
    return m_eventFd;
}

void BatchScanner::Signal()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_eventFd, &one, sizeof one);
}

void BatchScanner::Drain()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_eventFd, &count, sizeof count);
}

void BatchScanner::Start(ScanDevice& device, int pageLimit)
{
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_pages.clear();
        m_finished = false;
        m_endStatus = SANE_STATUS_GOOD;
        m_pagesRead = 0;
    }
    m_cancel = false;
    m_thread = std::thread(&BatchScanner::Run, this, std::ref(device), pageLimit);
}

void BatchScanner::Stop()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void BatchScanner::Run(ScanDevice& device, int pageLimit)
{
    for (int read = 0; pageLimit == 0 || read < pageLimit; ++read) {
        ScannedPage page;
        const SANE_Status status = ReadPage(device, m_cancel, page);
        if (status != SANE_STATUS_GOOD)
            return Finish(status);
        {
            std::lock_guard lock(m_mutex);
            m_pages.push_back(std::move(page));
            ++m_pagesRead;
        }
        Signal();
        if (m_cancel)
            return Finish(SANE_STATUS_CANCELLED);
    }
    // The last page read to its end: the device goes back to idle.
    device.Cancel();
    Finish(SANE_STATUS_GOOD);
}

void BatchScanner::Finish(SANE_Status status)
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_endStatus = status;
    }
    Signal();
}

bool BatchScanner::TakePage(ScannedPage& page)
{
    std::lock_guard lock(m_mutex);
    if (m_pages.empty())
        return false;
    page = std::move(m_pages.front());
    m_pages.pop_front();
    return true;
}

void BatchScanner::DropPages()
{
    std::lock_guard lock(m_mutex);
    m_pages.clear();
}

BatchState BatchScanner::State() const
{
    std::lock_guard lock(m_mutex);
    return {m_pages.size(), m_finished, m_endStatus, m_pagesRead};
}
