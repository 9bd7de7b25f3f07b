#include "FileOps.h"

#include "Cp1252.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { if (m_fd >= 0) close(m_fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }
private:
    int m_fd;
};

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies into a target that must not exist yet; a failed copy leaves no target behind.
bool CopyExclusive(const std::string& fsFrom, const std::string& fsTo)
{
    Fd in(open(fsFrom.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    struct stat st {};
    if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    Fd out(open(fsTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
    if (out.get() < 0)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out.get(), buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = ok && fsync(out.get()) == 0;
    ok = out.Close() && ok;
    if (!ok)
        unlink(fsTo.c_str());
    return ok;
}
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return stat(ToFsName(path).c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return stat(ToFsName(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat st {};
    return lstat(ToFsName(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CreateFolder(const std::string& path)
{
    mkdir(ToFsName(path).c_str(), 0777);
    return PathExists(path);
}

bool MoveNoReplace(const std::string& from, const std::string& to)
{
    const std::string fsFrom = ToFsName(from), fsTo = ToFsName(to);
    if (renameat2(AT_FDCWD, fsFrom.c_str(), AT_FDCWD, fsTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // File systems without RENAME_NOREPLACE: link() refuses an existing target too.
        if (link(fsFrom.c_str(), fsTo.c_str()) != 0) {
            if (errno != EXDEV)
                return false;
        } else {
            unlink(fsFrom.c_str());
            return true;
        }
    } else if (errno != EXDEV) {
        return false;
    }
    if (!CopyExclusive(fsFrom, fsTo))
        return false;
    unlink(fsFrom.c_str());
    return true;
}

bool CopyNoReplace(const std::string& from, const std::string& to)
{
    return CopyExclusive(ToFsName(from), ToFsName(to));
}

bool DeleteFile(const std::string& path)
{
    return unlink(ToFsName(path).c_str()) == 0;
}

bool RemoveFolder(const std::string& path)
{
    return rmdir(ToFsName(path).c_str()) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& content)
{
    Fd in(open(ToFsName(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    struct stat st {};
    if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    content.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        content.append(buffer, static_cast<size_t>(n));
    }
}
