#include "SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
bool IsFolder(const char* path)
{
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool TryLock(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}
}

SingleInstanceLock::SingleInstanceLock(std::string name) : m_name(std::move(name)) {}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::string SingleInstanceLock::Path() const
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime))
        return std::string(runtime) + "/" + m_name + ".lock";
    // /tmp is shared by every user: the user id keeps the names apart.
    return "/tmp/" + m_name + "-" + std::to_string(getuid()) + ".lock";
}

int SingleInstanceLock::OpenLockFile() const
{
    // O_NOFOLLOW: in /tmp another user could plant a link to a file of ours.
    return open(Path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool SingleInstanceLock::Acquire()
{
    if (m_fd >= 0)
        return true;
    const int fd = OpenLockFile();
    if (fd < 0)
        return false;
    if (!TryLock(fd)) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool SingleInstanceLock::IsFree() const
{
    if (m_fd >= 0)
        return false;
    const int fd = OpenLockFile();
    if (fd < 0)
        return false;
    const bool free = TryLock(fd);
    close(fd);
    return free;
}

bool SingleInstanceLock::WaitUntilFree(int timeoutMs, int probeMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (IsFree())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(probeMs));
    }
}
