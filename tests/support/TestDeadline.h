#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program when a scanner test overruns: a hung SANE read must fail the run, not
// stall it.
class TestDeadline {
public:
    TestDeadline(std::chrono::seconds limit, std::string name);
    ~TestDeadline();

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_watch;
};
