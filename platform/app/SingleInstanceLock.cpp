/*
 * Holds a name for one holder at a time by an flock on a lock file, kept for as long as its
 * descriptor stays open. Acquire and Probe both get that descriptor from OpenLockFile, which makes
 * the private folder when there is no runtime folder and checks the file's owner; Acquire keeps it
 * in m_fd, while Probe closes it at once. Two processes exclude each other only when their
 * environment leads both to the same folder.
 */
#include "SingleInstanceLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
constexpr const char* kPrivateFolderName = "single-instance-locks";

bool IsFolder(const char* path)
{
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

const char* RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return IsFolder(runtime) ? runtime : nullptr;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

// The user's cache folder, where the private folder lies when there is no runtime folder.
std::string CacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative value is passed over, since it would make the lock's place depend on the working
    // folder.
    if (cache && *cache == '/')
        return cache;
    return HomeFolder() + "/.cache";
}

std::string PrivateFolder()
{
    return CacheFolder() + "/" + kPrivateFolderName;
}

std::string SystemReason(int error)
{
    return std::strerror(error);
}

// EEXIST counts as success whatever kind of file has the name, so MakePrivateFolder checks kind,
// owner and mode afterwards. Only the last path part is made: a missing parent is a failure.
bool MakeFolder(const std::string& folder, std::string& failure)
{
    if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    failure = "cannot make the folder '" + folder + "': " + SystemReason(errno);
    return false;
}

// Makes the private folder (and the cache folder above it) when missing, and checks that it is
// this user's alone: another user who could write there could take the lock's name first.
bool MakePrivateFolder(std::string& failure)
{
    const std::string folder = PrivateFolder();
    if (!MakeFolder(CacheFolder(), failure) || !MakeFolder(folder, failure))
        return false;
    // lstat does not follow a link in the folder's place, so such a link fails the S_ISDIR test
    // below.
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        failure = "cannot check the folder '" + folder + "': " + SystemReason(errno);
        return false;
    }
    // 077 covers the group and other bits: mode 0700 passes, while 0750 leaves 050 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        failure = "the folder '" + folder + "' is not this user's private folder (owned by the user, mode 0700)";
        return false;
    }
    return true;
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
    if (const char* runtime = RuntimeFolder())
        return std::string(runtime) + "/" + m_name + ".lock";
    return PrivateFolder() + "/" + m_name + ".lock";
}

int SingleInstanceLock::OpenLockFile(std::string& failure) const
{
    if (!RuntimeFolder() && !MakePrivateFolder(failure))
        return -1;
    const std::string path = Path();
    // O_NOFOLLOW: a link planted in the folder must not lead to another file.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        failure = "cannot open the lock file '" + path + "': " + SystemReason(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        close(fd);
        failure = "the lock file '" + path + "' belongs to another user";
        return -1;
    }
    return fd;
}

bool SingleInstanceLock::Acquire()
{
    m_failure.clear();
    // An flock belongs to the open file, not to the process, so opening the file again would clash
    // with this object's own lock.
    if (m_fd >= 0)
        return true;
    const int fd = OpenLockFile(m_failure);
    if (fd < 0)
        return false;
    if (!TryLock(fd)) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

SingleInstanceLock::State SingleInstanceLock::Probe() const
{
    if (m_fd >= 0)
        return State::Held;
    std::string failure;
    const int fd = OpenLockFile(failure);
    if (fd < 0)
        return State::Unavailable;
    // Until the close below the probe holds the lock itself, so an Acquire elsewhere at that
    // instant fails.
    const bool free = TryLock(fd);
    close(fd);
    return free ? State::Free : State::Held;
}

bool SingleInstanceLock::IsFree() const
{
    return Probe() == State::Free;
}

bool SingleInstanceLock::WaitUntilFree(int timeoutMs, int probeMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const State state = Probe();
        if (state != State::Held)
            return state == State::Free;
        // Tested after the probe, so a timeout of 0 still probes once; with 100 ms and a probe
        // every 40, probes fall at about 0, 40, 80 and 120 ms.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(probeMs));
    }
}
