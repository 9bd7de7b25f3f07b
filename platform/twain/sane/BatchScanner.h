#pragma once

#include "ScanDevice.h"
#include "ScannedPage.h"
#include "SourceEvent.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

// Reads the pages of one batch on a thread of its own, so the scanner is never kept waiting by
// the user interface, and signals every finished page and the batch's end on an eventfd.
class BatchScanner {
public:
    BatchScanner();
    ~BatchScanner();
    BatchScanner(const BatchScanner&) = delete;
    BatchScanner& operator=(const BatchScanner&) = delete;

    // Readable while something was signalled and not yet drained.
    int EventDescriptor() const;
    void Signal();
    void Drain();

    // Reads pages until the feeder is empty (SANE_STATUS_NO_DOCS), an error, or pageLimit pages
    // (0: no limit). The feeder is never started again after NO_DOCS.
    void Start(ScanDevice& device, int pageLimit);
    // Asks the thread to stop after its current block and waits for it.
    void Stop();

    bool TakePage(ScannedPage& page);
    void DropPages();

    // The end status is GOOD, NO_DOCS or CANCELLED for a normal end, the failing one otherwise.
    BatchState State() const;

private:
    void Run(ScanDevice& device, int pageLimit);
    void Finish(SANE_Status status);

    int m_eventFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_cancel {false};
    mutable std::mutex m_mutex;
    std::deque<ScannedPage> m_pages;
    bool m_finished = true;
    SANE_Status m_endStatus = SANE_STATUS_GOOD;
    int m_pagesRead = 0;
};
