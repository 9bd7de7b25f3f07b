/*
 * A watcher thread waits for the destructor's signal and ends the whole process with status 3 if
 * the limit passes first.
 */
#include "TestDeadline.h"

#include <cstdio>
#include <cstdlib>

TestDeadline::TestDeadline(std::chrono::seconds limit, std::string name)
{
    m_watch = std::thread([this, limit, name] {
        std::unique_lock lock(m_mutex);
        if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
            std::fprintf(stderr, "%s overran its %lld s limit\n", name.c_str(), static_cast<long long>(limit.count()));
            // _Exit runs no destructors or exit handlers, which might wait for the hung test.
            std::_Exit(3);
        }
    });
}

TestDeadline::~TestDeadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_watch.join();
}
