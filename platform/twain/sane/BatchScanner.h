#pragma once

#include "ScanDevice.h"
#include "ScannedPage.h"
#include "SourceEvent.h"
#include "WatchedDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Reads the pages of one batch on a thread of its own, so the scanner is never kept waiting by
// the user interface, and signals every finished page and the batch's end on an eventfd.
// Nothing waits for the device without bound: a device that does not let its thread go within
// kStopBound is abandoned (its call returns at once) and given up, never called again.
class BatchScanner {
public:
    static constexpr std::chrono::seconds kStopBound {10};

    BatchScanner();
    ~BatchScanner();
    BatchScanner(const BatchScanner&) = delete;
    BatchScanner& operator=(const BatchScanner&) = delete;

    // Readable while something was signalled and not yet drained.
    int EventDescriptor() const;
    void Signal();
    void Drain();

    // Reads pages until the feeder is empty (SANE_STATUS_NO_DOCS), an error, or pageLimit pages
    // (0: no limit). The feeder is never started again after NO_DOCS. The batch's end is
    // signalled before the device is cancelled, since a failed device may never return from
    // the cancel. Nothing starts once the device was given up.
    void Start(std::shared_ptr<ScanDevice> device, int pageLimit);
    // Asks the thread to stop after its current block and waits for it, kStopBound at most;
    // then abandons the device and waits for the thread, which returns at once.
    void Stop();
    // The device did not let its thread go in time: it must not be used again.
    bool GivenUp() const;

    bool TakePage(ScannedPage& page);
    void DropPages();

    // The end status is GOOD, NO_DOCS or CANCELLED for a normal end, the failing one otherwise.
    BatchState State() const;

private:
    // What the thread and the scanner share.
    struct Shared {
        Shared();
        ~Shared();
        void Signal();
        void Finish(SANE_Status status, bool cut = false);

        int eventFd = -1;
        std::atomic<bool> cancel {false};
        std::mutex mutex;
        std::condition_variable threadEnded;
        bool running = false;
        std::deque<ScannedPage> pages;
        bool finished = true;
        SANE_Status endStatus = SANE_STATUS_GOOD;
        // The scanner itself cancelled a page it had started (its Stop button).
        bool cutAtDevice = false;
        std::atomic<bool> dataSeen {false};
        int pagesRead = 0;
        // The device's last sign of life, or the batch's start.
        WatchedDevice::Stamp lastSign;
    };

    static void Run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<ScanDevice>& device, int pageLimit);
    static void ReadPages(Shared& shared, WatchedDevice& device, int pageLimit);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<ScanDevice> m_device;
    std::thread m_thread;
    bool m_givenUp = false;
};
