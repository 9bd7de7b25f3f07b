#pragma once

#include "PrivateMounts.h"

#include <string>
#include <vector>

// A network share that has stopped answering: a FUSE file system over a folder, in a mount
// namespace of the calling thread's own (what the thread starts afterwards sees it too), that
// answers its start-up and then nothing. A process that looks up a name on it waits; once its
// request has been taken here (HasTakenARequest), not even SIGKILL ends it until the object goes
// and the connection with it. Needs the right to mount and /dev/fuse; Ready() is false without
// them and WhyNot() says why.
class StalledShare {
public:
    explicit StalledShare(const std::string& folder);
    ~StalledShare();
    StalledShare(const StalledShare&) = delete;
    StalledShare& operator=(const StalledShare&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& WhyNot() const { return m_whyNot.empty() ? m_mounts.WhyNot() : m_whyNot; }

    // Takes the requests that have come, answering none; whether one ever came.
    bool HasTakenARequest();

private:
    bool AnswerStartUp();

    // The kernel hands a request only to a buffer that its largest write would fit.
    static constexpr size_t kRequestBuffer = 1 << 20;

    PrivateMounts m_mounts;
    int m_device = -1;
    bool m_ready = false;
    bool m_taken = false;
    std::string m_whyNot;
    std::vector<char> m_request;
};
