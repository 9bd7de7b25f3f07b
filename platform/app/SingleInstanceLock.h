#pragma once

#include <string>

// One running instance per user: an exclusive flock on a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR), or without one in a private folder of the user's own under the user's
// cache folder, which the lock makes (mode 0700) and checks, so no other user can take the lock's
// name first. The kernel drops the lock when the holder dies, however it dies, so the file is
// never deleted and never goes stale.
class SingleInstanceLock {
public:
    // name: the lock's name, "<name>.lock" in the runtime folder (UTF-8).
    explicit SingleInstanceLock(std::string name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock for the life of this object; false when another holder has it or the lock
    // cannot be made, which Failure() then explains.
    bool Acquire();
    bool IsHeld() const { return m_fd >= 0; }
    // Why the last Acquire could not make the lock: the file or folder (UTF-8) and the system's
    // reason. Empty after a success, and when another holder has the lock.
    const std::string& Failure() const { return m_failure; }

    // Whether nobody holds the lock at this moment (probed with a lock taken and dropped at once);
    // false also when the lock cannot be made.
    bool IsFree() const;
    // Probes every probeMs until the lock is free or timeoutMs have passed; whether it was free.
    // A lock that cannot be made is not waited for: nobody can be holding it.
    bool WaitUntilFree(int timeoutMs, int probeMs) const;

    std::string Path() const;

private:
    enum class State { Free, Held, Unavailable };

    // The lock file, opened (made when missing); -1 with failure filled when it cannot be.
    int OpenLockFile(std::string& failure) const;
    State Probe() const;

    std::string m_name;
    int m_fd = -1;
    std::string m_failure;
};
