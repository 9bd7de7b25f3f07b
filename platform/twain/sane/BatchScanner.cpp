/*
 * Reads one batch at a time on a worker thread, which queues pages under a mutex and signals an
 * eventfd after each page and at the end. The owner waits on that descriptor, drains it, takes the
 * queued pages and asks for the state. Stopping sets an atomic flag that the worker sees while
 * reading or after a page. m_thread, m_device and m_givenUp have no lock and belong to the owner's
 * side.
 */
#include "BatchScanner.h"

#include "PageReader.h"

#include <sys/eventfd.h>
#include <unistd.h>

BatchScanner::Shared::Shared() : eventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

BatchScanner::Shared::~Shared()
{
    if (eventFd >= 0)
        close(eventFd);
}

void BatchScanner::Shared::Signal()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
}

void BatchScanner::Shared::Finish(SANE_Status status, bool cut)
{
    {
        std::lock_guard lock(mutex);
        finished = true;
        endStatus = status;
        cutAtDevice = cut;
    }
    // Signalled after the end state is set, so an owner woken by it already finds finished true.
    Signal();
}

BatchScanner::BatchScanner() : m_shared(std::make_shared<Shared>())
{
}

BatchScanner::~BatchScanner()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    Stop();
}

int BatchScanner::EventDescriptor() const
{
    return m_shared->eventFd;
}

void BatchScanner::Signal()
{
    m_shared->Signal();
}

void BatchScanner::Drain()
{
    uint64_t count = 0;
    // One read resets the whole counter, so several signals can arrive as a single wake-up: take
    // pages until TakePage gives false. With nothing signalled the non-blocking read returns at
    // once.
    [[maybe_unused]] const ssize_t read = ::read(m_shared->eventFd, &count, sizeof count);
}

void BatchScanner::Start(std::shared_ptr<ScanDevice> device, int pageLimit)
{
    // Needed even after a batch that ended by itself: its thread is still joinable, and assigning
    // to m_thread would then terminate the program. It also ensures no worker uses the state reset
    // below.
    Stop();
    if (m_givenUp)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pages.clear();
        m_shared->finished = false;
        m_shared->endStatus = SANE_STATUS_GOOD;
        m_shared->pagesRead = 0;
        m_shared->cutAtDevice = false;
        // Set here and not by the thread, because a Stop right after Start could otherwise see
        // false, skip the bounded wait and go straight to a join without limit.
        m_shared->running = true;
    }
    m_shared->lastSign = std::chrono::steady_clock::now();
    m_shared->dataSeen = false;
    m_shared->cancel = false;
    m_device = std::move(device);
    m_thread = std::thread(&BatchScanner::Run, m_shared, m_device, pageLimit);
}

void BatchScanner::Stop()
{
    if (!m_thread.joinable())
        return;
    m_shared->cancel = true;
    std::unique_lock lock(m_shared->mutex);
    // The condition is tested before waiting, so a worker that has already ended costs no delay.
    // The result is false only if it still runs after kStopBound.
    const bool ended = m_shared->threadEnded.wait_for(lock, kStopBound, [this] { return !m_shared->running; });
    // The worker takes this mutex on its way out, so joining while holding it would deadlock.
    lock.unlock();
    if (!ended) {
        // Comes before the join, which has no time limit of its own and relies on the abandoned
        // call returning.
        m_device->Abandon();
        m_givenUp = true;
    }
    m_thread.join();
}

bool BatchScanner::GivenUp() const
{
    return m_givenUp;
}

// The thread holds its own share of the state and of the device: both stay while it runs.
void BatchScanner::Run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<ScanDevice>& device,
                       int pageLimit)
{
    WatchedDevice watched(*device, shared->lastSign, shared->dataSeen);
    ReadPages(*shared, watched, pageLimit);
    {
        std::lock_guard lock(shared->mutex);
        // Changed under the mutex so that the notification cannot fall between Stop's test of the
        // flag and its wait, where it would be lost.
        shared->running = false;
    }
    shared->threadEnded.notify_all();
}

void BatchScanner::ReadPages(Shared& shared, WatchedDevice& device, int pageLimit)
{
    // With a pageLimit of 3 the loop ends after the third page and the batch finishes as GOOD;
    // with 0 only a status other than GOOD or a cancel ends it.
    for (int read = 0; pageLimit == 0 || read < pageLimit; ++read) {
        ScannedPage page;
        const SANE_Status status = ReadPage(device, shared.cancel, page);
        if (status != SANE_STATUS_GOOD) {
            // A cancel of the scanner's own between pages cuts nothing: a normal end.
            shared.Finish(status, status == SANE_STATUS_CANCELLED && !shared.cancel && device.PageOpen());
            device.Cancel();
            return;
        }
        {
            std::lock_guard lock(shared.mutex);
            // Queued before the signal, so the owner finds the page when it wakes. The lock is
            // held only for the move, not during the slow read.
            shared.pages.push_back(std::move(page));
            ++shared.pagesRead;
        }
        shared.Signal();
        if (shared.cancel) {
            shared.Finish(SANE_STATUS_CANCELLED);
            return;
        }
    }
    // The last page read to its end: the device goes back to idle.
    shared.Finish(SANE_STATUS_GOOD);
    device.Cancel();
}

bool BatchScanner::TakePage(ScannedPage& page)
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->pages.empty())
        return false;
    page = std::move(m_shared->pages.front());
    m_shared->pages.pop_front();
    return true;
}

void BatchScanner::DropPages()
{
    std::lock_guard lock(m_shared->mutex);
    // pagesRead keeps its value, so it still counts the pages the device delivered, dropped or
    // not.
    m_shared->pages.clear();
}

BatchState BatchScanner::State() const
{
    std::lock_guard lock(m_shared->mutex);
    // Silence counts only while a batch is under way; otherwise the time since the last sign would
    // keep growing after the end and look like a device that stopped answering.
    const auto silence = m_shared->finished ? std::chrono::steady_clock::duration::zero()
                                            : std::chrono::steady_clock::now() - m_shared->lastSign.load();
    BatchState state;
    // Pages may still be queued when finished is true, so the end of the batch does not mean that
    // all its pages have been taken.
    state.readyPages = m_shared->pages.size();
    state.finished = m_shared->finished;
    state.endStatus = m_shared->endStatus;
    state.cutAtDevice = m_shared->cutAtDevice;
    state.pagesRead = m_shared->pagesRead;
    state.givenUp = m_givenUp;
    state.dataSeen = m_shared->dataSeen;
    state.silence = std::chrono::duration_cast<std::chrono::milliseconds>(silence);
    return state;
}
