#include "InheritedLock.h"

#include "ProcessEndWait.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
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

// At most limit bytes of what the descriptor reads from its start.
std::string ReadStart(int fd, size_t limit)
{
    std::string text(limit, '\0');
    size_t length = 0;
    while (length < limit) {
        const ssize_t got = read(fd, text.data() + length, limit - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    text.resize(length);
    return text;
}

// Whether the descriptor's link leads to the file. Its attributes as the system last knew them:
// a look at a descriptor on a share that stopped answering must not hang.
bool LeadsTo(int fdFolder, const char* name, const struct stat& file)
{
    struct statx target {};
    return statx(fdFolder, name, AT_STATX_DONT_SYNC, STATX_INO, &target) == 0 &&
           makedev(target.stx_dev_major, target.stx_dev_minor) == file.st_dev && target.stx_ino == file.st_ino;
}

// Whether the flock of the descriptor's open description shows among its locks.
bool HoldsFlock(int processFolder, const char* fdName)
{
    const std::string name = std::string("fdinfo/") + fdName;
    const int fd = openat(processFolder, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::istringstream info(ReadStart(fd, 65536));
    close(fd);
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("lock:", 0) == 0 && line.find("FLOCK") != std::string::npos)
            return true;
    }
    return false;
}

// Whether the process holds the lock on the file; false when it cannot be looked at.
bool HoldsLock(pid_t pid, const struct stat& file)
{
    const std::string path = "/proc/" + std::to_string(pid);
    const int processFolder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (processFolder < 0)
        return false;
    const int fdFolder = openat(processFolder, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* descriptors = fdFolder >= 0 ? fdopendir(fdFolder) : nullptr;
    if (!descriptors) {
        if (fdFolder >= 0)
            close(fdFolder);
        close(processFolder);
        return false;
    }
    bool holds = false;
    while (const dirent* entry = readdir(descriptors)) {
        if (LeadsTo(fdFolder, entry->d_name, file) && HoldsFlock(processFolder, entry->d_name)) {
            holds = true;
            break;
        }
    }
    closedir(descriptors);
    close(processFolder);
    return holds;
}

// A pidfd for every other process that holds the lock on the file. The pidfd is taken before the
// look, so the process it names is the one seen holding the lock, even if its id is reused later.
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
        if (HoldsLock(pid, file))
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

// The group NoteHoldersGroup noted in the file; 0 when none is.
pid_t NotedGroup(const std::string& path, const struct stat& file)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return 0;
    struct stat opened {};
    const bool same = fstat(fd, &opened) == 0 && opened.st_dev == file.st_dev && opened.st_ino == file.st_ino;
    const std::string text = same ? ReadStart(fd, 32) : std::string();
    close(fd);
    char* end = nullptr;
    const long group = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\n' && group > 1 ? static_cast<pid_t>(group) : 0;
}

// Kills each holder, in the noted group with its whole group; the pidfds of the killed ones.
std::vector<int> KillEach(const std::vector<std::pair<pid_t, int>>& holders, pid_t notedGroup)
{
    std::vector<int> killed;
    for (const auto& [pid, pidfd] : holders) {
        const pid_t group = getpgid(pid);
        // Still running, so its group still exists and the id names no other group.
        if (group == notedGroup && group != getpgrp() && !HasEnded(pidfd))
            kill(-group, SIGKILL);
        if (syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0 || HasEnded(pidfd))
            killed.push_back(pidfd);
        else
            close(pidfd);
    }
    return killed;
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

bool InheritedLock::NoteHoldersGroup(pid_t group) const
{
    struct stat locked {};
    if (m_fd < 0 || fstat(m_fd, &locked) != 0)
        return false;
    // Opened again for writing: the descriptor the started program inherits stays read-only.
    const int fd = open(m_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened {};
    const std::string text = std::to_string(group) + "\n";
    const bool noted = fstat(fd, &opened) == 0 && opened.st_dev == locked.st_dev && opened.st_ino == locked.st_ino &&
                       ftruncate(fd, 0) == 0 &&
                       pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    close(fd);
    return noted;
}

void InheritedLock::KillHolders() const
{
    struct stat file {};
    if (lstat(m_path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return;
    const pid_t notedGroup = NotedGroup(m_path, file);
    const auto until = std::chrono::steady_clock::now() + kKilledProcessWait;
    // A holder may have started another (a loader's next command) before it was killed: looked
    // for again until none is left, unless a killed one has not ended in time (it keeps the lock).
    bool allEnded = true;
    for (bool killedAny = true; killedAny && allEnded;) {
        const std::vector<int> killed = KillEach(Holders(file), notedGroup);
        killedAny = !killed.empty();
        for (const int pidfd : killed) {
            allEnded = EndsBefore(pidfd, until) && allEnded;
            close(pidfd);
        }
    }
}
