#pragma once

#include <string>

// One running instance per user: an exclusive flock on a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, or a per-user name in /tmp). The kernel drops the lock when the holder dies,
// however it dies, so the file is never deleted and never goes stale.
class SingleInstanceLock {
public:
    // name: the lock's name, "<name>.lock" in the runtime folder (UTF-8).
    explicit SingleInstanceLock(std::string name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock for the life of this object; false when another holder has it or the file
    // cannot be opened.
    bool Acquire();
    bool IsHeld() const { return m_fd >= 0; }

    // Whether nobody holds the lock at this moment (probed with a lock taken and dropped at once).
    bool IsFree() const;
    // Probes every probeMs until the lock is free or timeoutMs have passed; whether it was free.
    bool WaitUntilFree(int timeoutMs, int probeMs) const;

    std::string Path() const;

private:
    int OpenLockFile() const;

    std::string m_name;
    int m_fd = -1;
};
