/*
 * Builds a full disk out of a tmpfs limited to 64 KiB. The constructor moves the calling thread
 * into a mount namespace of its own, mounts there and then writes until the kernel refuses. The
 * destructor undoes this in reverse, using what m_mounted and m_formerNamespace say was reached,
 * so a half-finished setup is also taken down.
 */
#include "FullDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

FullDisk::FullDisk(const std::string& folder) : m_folder(folder)
{
    m_full = Mount() && Fill();
}

FullDisk::~FullDisk()
{
    // Unmount before going back: the mount is known only in the namespace the thread is about to
    // leave.
    if (m_mounted)
        umount2(m_folder.c_str(), MNT_DETACH);
    if (m_formerNamespace >= 0) {
        setns(m_formerNamespace, CLONE_NEWNS);
        close(m_formerNamespace);
    }
}

bool FullDisk::Mount()
{
    m_formerNamespace = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (m_formerNamespace < 0)
        return Fail("opening the thread's mount namespace");
    if (unshare(CLONE_NEWNS) != 0) {
        close(m_formerNamespace);
        // The thread never left, so the destructor must have nothing to return to.
        m_formerNamespace = -1;
        return Fail("unshare(CLONE_NEWNS), a mount namespace of the test's own");
    }
    // Mounts made here must not reach the namespace the thread came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("making the new namespace's mounts private");
    if (mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0777") != 0)
        return Fail("mounting a 64 KiB tmpfs on " + m_folder);
    m_mounted = true;
    return true;
}

bool FullDisk::Fill()
{
    const std::string filler = m_folder + "/filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail("creating " + filler);
    const std::vector<char> block(4096, 'x');
    ssize_t written = 0;
    // A short write is still positive, so the loop goes on until no byte fits.
    do
        written = write(fd, block.data(), block.size());
    while (written > 0);
    // Keep the error of write() across close(), which may change errno.
    const int error = errno;
    close(fd);
    errno = error;
    return error == ENOSPC || Fail("filling " + filler);
}

bool FullDisk::Fail(const std::string& step)
{
    m_whyNot = step + ": " + std::strerror(errno);
    return false;
}
