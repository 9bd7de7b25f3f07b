#pragma once

#include "FrameReader.h"
#include "WorkerRequest.h"

#include <sane/sane.h>

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

// One SANE worker process (twaindsm-worker, beside the manager library) and the socket to it.
// Requests go one at a time; an answer that does not come within its bound ends the worker
// (SIGKILL to its process group, then reaped), and so does a worker that dies: every later
// request fails at once. A fresh SaneWorker starts a fresh process, with SANE started anew.
class SaneWorker {
public:
    // How long the manager waits for SANE's start, a device's opening, an option, a close.
    static constexpr std::chrono::seconds kCallBound {10};

    SaneWorker();
    // Lets the worker end on its own (it closes its device and SANE), kStopBound at most.
    ~SaneWorker();
    SaneWorker(const SaneWorker&) = delete;
    SaneWorker& operator=(const SaneWorker&) = delete;

    // Starts the process; false when it cannot be started. The greeting comes later.
    bool Launch();
    // Waits for the greeting, bound at most; true once SANE is up in the worker.
    bool Greeted(std::chrono::milliseconds bound);
    // Sends a request and waits for its answer, bound at most; false when the worker gave none.
    bool Call(const std::string& request, std::string& answer, std::chrono::milliseconds bound);

    // Sends a request whose answer is taken later (TakeAnswer), so nothing waits on it.
    bool Post(const std::string& request);
    // The posted request's answer once it has come whole; never waits.
    std::optional<std::string> TakeAnswer();
    // Readable when a greeting or an answer may have come.
    int Descriptor() const;

    // Ends the worker now, from any thread: a request waiting on it returns at once.
    void Kill();
    // Ended by Kill (it did not answer in time, or was stopped).
    bool Killed() const;
    // Ended on its own while in use: its SANE backend crashed (or SANE did not start).
    bool Died() const;
    bool Usable() const;
    // SANE's own words for a status, as the worker's SANE gave them.
    std::string StatusText(SANE_Status status) const;

    // Whether the worker is installed where the manager looks for it: the library's own folder.
    static bool Installed();

private:
    static std::string ExecutablePath();
    // Frame once greeted; Closed also when the worker's SANE did not start (it then ends).
    FrameReader::Result ReadGreeting(std::chrono::steady_clock::time_point deadline);
    // True for an answer; anything else loses the worker.
    bool Answered(FrameReader::Result result);
    void Lost(FrameReader::Result result);
    void Reap(std::chrono::milliseconds bound);
    bool WaitForEnd(std::chrono::steady_clock::time_point deadline);

    int m_channel = -1;
    pid_t m_pid = -1;
    FrameReader m_reader {-1};
    bool m_greeted = false;
    std::array<std::string, kSaneStatusCount> m_statusTexts;
    // Requests from the batch's thread and the UI thread go one at a time.
    std::mutex m_requestMutex;
    // The process's pid stays valid until reaped: Kill and Reap take turns.
    mutable std::mutex m_processMutex;
    std::atomic<bool> m_killed {false};
    std::atomic<bool> m_died {false};
    bool m_reaped = true;
};
