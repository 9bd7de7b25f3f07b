/*
 * Finds out whether a file is open elsewhere, first by asking the kernel for a write lease and,
 * where that gives no answer, by walking the descriptor folders in /proc. The signal disposition
 * is set before the lease is requested, because a lease break may arrive at once. The walk ends at
 * the first match; a process it could not read matters only if it runs as the file's owner.
 */
#include "FileOpeners.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {
// A lease holder is told of an open that waits on it by SIGIO, which ends a process by default:
// the opener waits on the lease either way, so the signal itself says nothing this program needs.
void IgnoreLeaseBreakSignal()
{
    // Runs once per process, and replaces only the default action: a handler already installed
    // stays.
    static const bool ignored = [] {
        struct sigaction now {};
        if (sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            std::signal(SIGIO, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool IsProcessId(const char* name)
{
    if (*name == '\0')
        return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// Whether the process runs as uid, by any of its real, effective, saved or file-system ids.
bool RunsAs(const std::string& pid, uid_t uid)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:"))
            continue;
        // The line holds four numbers after its label: with "Uid: 1000 0 0 0", uid 0 matches on
        // the second.
        std::istringstream ids(line.substr(4));
        for (unsigned long id = 0; ids >> id;)
            if (id == uid)
                return true;
        return false;
    }
    return false;
}

enum class Descriptors { None, OfTheFile, Unreadable };

Descriptors DescriptorsOf(const std::string& pid, const struct stat& file)
{
    const std::string folder = "/proc/" + pid + "/fd";
    const Dir fds(opendir(folder.c_str()));
    // A process that ended since /proc was listed has no folder any more and counts as None.
    if (!fds)
        return errno == EACCES || errno == EPERM ? Descriptors::Unreadable : Descriptors::None;
    while (const dirent* entry = readdir(fds.get())) {
        // stat follows the descriptor's link to the open file itself, so the file is recognised by
        // device and inode even after a rename.
        struct stat st {};
        if (entry->d_name[0] != '.' && stat((folder + "/" + entry->d_name).c_str(), &st) == 0 &&
            st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            return Descriptors::OfTheFile;
    }
    return Descriptors::None;
}

OtherOpeners OpenersSeenInProc(const struct stat& file)
{
    const Dir proc(opendir("/proc"));
    if (!proc)
        return OtherOpeners::Maybe;
    const std::string self = std::to_string(getpid());
    const bool othersFile = file.st_uid != geteuid();
    bool unseenOwner = false;
    while (const dirent* entry = readdir(proc.get())) {
        // This process is skipped because fd itself would match.
        if (!IsProcessId(entry->d_name) || entry->d_name == self)
            continue;
        const Descriptors found = DescriptorsOf(entry->d_name, file);
        if (found == Descriptors::OfTheFile)
            return OtherOpeners::Some;
        if (found == Descriptors::Unreadable && othersFile && RunsAs(entry->d_name, file.st_uid))
            unseenOwner = true;
    }
    return unseenOwner ? OtherOpeners::Maybe : OtherOpeners::None;
}
}

OtherOpeners OtherOpenersOf(int fd)
{
    IgnoreLeaseBreakSignal();
    if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
        return OtherOpeners::None;
    // EAGAIN means a conflicting open exists; other errors only say that no lease can be had.
    if (errno == EAGAIN)
        return OtherOpeners::Some;
    struct stat file {};
    if (fstat(fd, &file) != 0)
        return OtherOpeners::Maybe;
    return OpenersSeenInProc(file);
}
