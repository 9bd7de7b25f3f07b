/*
 * Moves the calling thread into a new mount namespace and mounts things there. The constructor
 * keeps a descriptor of the former namespace; the destructor detaches what was mounted and uses
 * that descriptor to go back, so it has to run on the thread that built the object. Any failed
 * step leaves its reason in m_whyNot, and from then on the mount calls return false without
 * trying.
 */
#include "PrivateMounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

PrivateMounts::PrivateMounts()
{
    // Namespaces belong to threads: /proc/self would name the main thread's, which may differ from
    // this one's.
    m_formerNamespace = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (m_formerNamespace < 0) {
        Fail("opening the thread's mount namespace");
        return;
    }
    // CLONE_NEWNS implies CLONE_FS, so the thread also stops sharing its working directory and
    // umask with the other threads.
    if (unshare(CLONE_NEWNS) != 0) {
        Fail("unshare(CLONE_NEWNS), a mount namespace of the test's own");
        return;
    }
    m_entered = true;
    // Mounts made here must not reach the namespace the thread came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Fail("making the new namespace's mounts private");
}

PrivateMounts::~PrivateMounts()
{
    // Newest first, as a later mount may lie inside an earlier one.
    for (auto it = m_mounted.rbegin(); it != m_mounted.rend(); ++it)
        umount2(it->c_str(), MNT_DETACH);
    if (m_entered)
        setns(m_formerNamespace, CLONE_NEWNS);
    if (m_formerNamespace >= 0)
        close(m_formerNamespace);
}

bool PrivateMounts::Tmpfs(const std::string& folder, const std::string& size)
{
    if (!m_whyNot.empty())
        return false;
    const std::string options = "size=" + size + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return Fail("mounting a tmpfs of " + size + " on " + folder);
    m_mounted.push_back(folder);
    return true;
}

bool PrivateMounts::BindFile(const std::string& source, const std::string& target)
{
    if (!m_whyNot.empty())
        return false;
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return Fail("binding " + source + " onto " + target);
    m_mounted.push_back(target);
    return true;
}

bool PrivateMounts::Fuse(const std::string& folder, int device)
{
    if (!m_whyNot.empty())
        return false;
    // rootmode is octal: 40000 is the file type of a directory.
    const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                                ",group_id=" + std::to_string(getgid());
    if (mount("farm-fuse", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return Fail("mounting a FUSE file system on " + folder);
    m_mounted.push_back(folder);
    return true;
}

bool PrivateMounts::Fail(const std::string& step)
{
    m_whyNot = step + ": " + std::strerror(errno);
    return false;
}
