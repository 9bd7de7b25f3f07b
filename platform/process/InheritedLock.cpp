#include "InheritedLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {
// A process id from a /proc entry's name; 0 for any other entry.
pid_t ProcessIdOf(const char* name)
{
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    return end != name && *end == '\0' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Whether the process has a descriptor open on the file; false when it cannot be looked at.
bool HasOpen(pid_t pid, const struct stat& file)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* descriptors = fdopendir(fd);
    if (!descriptors) {
        close(fd);
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(descriptors)) {
        struct stat target {};
        // The descriptor's link leads to the open file itself.
        if (fstatat(fd, entry->d_name, &target, 0) == 0 && target.st_dev == file.st_dev && target.st_ino == file.st_ino) {
            found = true;
            break;
        }
    }
    closedir(descriptors);
    return found;
}

// A pidfd for every other process that has the file open. The pidfd is taken before the look,
// so the process it names is the one seen holding the file, even if its id is reused later.
std::vector<std::pair<pid_t, int>> Holders(const struct stat& file)
{
    std::vector<std::pair<pid_t, int>> holders;
    DIR* processes = opendir("/proc");
    if (!processes)
        return holders;
    while (const dirent* entry = readdir(processes)) {
        const pid_t pid = ProcessIdOf(entry->d_name);
        if (pid == 0 || pid == getpid())
            continue;
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0)
            continue;
        if (HasOpen(pid, file))
            holders.emplace_back(pid, pidfd);
        else
            close(pidfd);
    }
    closedir(processes);
    return holders;
}

bool HasEnded(int pidfd)
{
    pollfd ended{pidfd, POLLIN, 0};
    return poll(&ended, 1, 0) != 0;
}

void WaitUntilEnded(int pidfd)
{
    pollfd ended{pidfd, POLLIN, 0};
    while (poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
}
}

InheritedLock::InheritedLock(std::string path) : m_path(std::move(path)) {}

InheritedLock::~InheritedLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

InheritedLock::Outcome InheritedLock::Take()
{
    if (m_fd >= 0)
        return Outcome::Taken;
    // Read-only is enough for flock; no link is followed to a file of someone else's.
    const int fd = open(m_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0)
        return Outcome::Unavailable;
    struct stat file {};
    int result = fstat(fd, &file);
    if (result == 0 && !S_ISREG(file.st_mode)) {
        close(fd);
        return Outcome::Unavailable;
    }
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? Outcome::Held : Outcome::Unavailable;
    }
    m_fd = fd;
    return Outcome::Taken;
}

void InheritedLock::KillHolders() const
{
    struct stat file {};
    if (lstat(m_path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return;
    // A holder may have started another (a loader's next command) before its group was killed:
    // looked for again until no holder that can be killed is left.
    bool killedAny = true;
    while (killedAny) {
        killedAny = false;
        std::vector<int> killed;
        for (const auto& [pid, pidfd] : Holders(file)) {
            const pid_t group = getpgid(pid);
            // Still running, so its group still exists and the id names no other group.
            if (group > 1 && group != getpgrp() && !HasEnded(pidfd))
                kill(-group, SIGKILL);
            if (syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0 || HasEnded(pidfd))
                killed.push_back(pidfd);
            else
                close(pidfd);
        }
        for (const int pidfd : killed) {
            WaitUntilEnded(pidfd);
            close(pidfd);
            killedAny = true;
        }
    }
}
