/*
 * File operations that report failure as a bool or an error number. Functions taking a plain path
 * convert it with ToFsName and then share helpers that work on file-system names. Moves and copies
 * never replace an existing target: a move tries a rename, then a hard link, and across file
 * systems a full copy followed by removal of the original. Content is read through a helper that
 * accepts regular files only, so a pipe or device cannot stall a read.
 */
#include "FileOps.h"

#include "Cp1252.h"

#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {
// Owns one descriptor and closes it on every way out; a negative value means none is held.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { if (m_fd >= 0) close(m_fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes early so that the caller sees a late write error; the member is cleared first, so the
    // destructor does not close the number again.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }
private:
    int m_fd;
};

// write may take fewer bytes than asked, so the loop advances by what was taken and retries after
// a signal.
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

// Gives a file a new name in the same file system, never over an existing one; 0 or the error.
int RenameNoReplace(const std::string& fsFrom, const std::string& fsTo)
{
    if (renameat2(AT_FDCWD, fsFrom.c_str(), AT_FDCWD, fsTo.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: link() refuses an existing target too.
    if (link(fsFrom.c_str(), fsTo.c_str()) != 0)
        return errno;
    // Between link and unlink the file has both names, so it is at no moment without one.
    unlink(fsFrom.c_str());
    return 0;
}

// The folder to create or sync in: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string FolderPart(const std::string& fsPath)
{
    const size_t slash = fsPath.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : fsPath.substr(0, slash);
}

std::string NamePart(const std::string& fsPath)
{
    const size_t slash = fsPath.rfind('/');
    return slash == std::string::npos ? fsPath : fsPath.substr(slash + 1);
}

// A name made durable: the folder entry reaches the disk too.
bool SyncFolder(const std::string& fsFolder)
{
    Fd folder(open(fsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 && fsync(folder.get()) == 0;
}

bool CopyBytes(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!WriteAll(out, buffer, static_cast<size_t>(n)))
            return false;
    }
}

// Copies into a target that must not exist yet; 0 or the error. The bytes go to a temporary file
// beside the target, reach the disk, and only then take the target's name, so an interrupted
// copy never leaves a part of a file under it.
int CopyExclusive(const std::string& fsFrom, const std::string& fsTo)
{
    Fd in(OpenRegularFile(fsFrom));
    struct stat st {};
    if (in.get() < 0 || fstat(in.get(), &st) != 0)
        return errno ? errno : EINVAL;
    // The temporary file must lie in the target's folder, since a rename works only within one
    // file system.
    std::string temporary = FolderPart(fsTo) + "/" + kPartialCopyPrefix + NamePart(fsTo) + ".XXXXXX";
    Fd out(mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0)
        return errno;
    // mkostemp creates the file for its owner only, so the source's permission bits are set here,
    // without set-user-ID, set-group-ID or sticky. The fsync comes before the rename so that the
    // final name never stands for bytes not yet on disk.
    const bool written = fchmod(out.get(), st.st_mode & 0777) == 0 && CopyBytes(in.get(), out.get())
                         && fsync(out.get()) == 0;
    // errno is saved before Close, which could overwrite it; an earlier error takes precedence
    // over one from closing.
    int error = written ? 0 : errno ? errno : EIO;
    if (!out.Close() && error == 0)
        error = errno;
    if (error == 0)
        error = RenameNoReplace(temporary, fsTo);
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    SyncFolder(FolderPart(fsTo));
    return 0;
}

// A read-only, close-on-exec, blocking handle on a regular file, or -1 with errno set.
int OpenRegular(const std::string& fsPath, int flags)
{
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait before its type could
    // be checked.
    Fd file(open(fsPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags));
    struct stat st {};
    if (file.get() < 0 || fstat(file.get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag only kept the open from blocking.
    const int fd = file.Release();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Compares by position, leaving both file offsets alone. A size of 70000 takes two rounds, 65536
// and 4464 bytes; a file that shrinks meanwhile gives a short read and counts as different.
bool SameBytes(int a, int b, off_t size)
{
    char bufferA[65536];
    char bufferB[sizeof bufferA];
    for (off_t offset = 0; offset < size;) {
        const ssize_t n = pread(a, bufferA, sizeof bufferA, offset);
        if (n <= 0 || pread(b, bufferB, static_cast<size_t>(n), offset) != n
            || std::memcmp(bufferA, bufferB, static_cast<size_t>(n)) != 0)
            return false;
        offset += n;
    }
    return true;
}

// Whether two open regular files hold the same bytes; sameFile tells whether they are one file.
bool SameOpenContent(int a, int b, bool& sameFile)
{
    struct stat sa {}, sb {};
    // sameFile is left untouched on this path, so callers set it to false beforehand.
    if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0)
        return false;
    sameFile = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return sa.st_size == sb.st_size && SameBytes(a, b, sa.st_size);
}

// IsCopyOf on file-system names.
bool IsCopy(const std::string& fsCandidate, const std::string& fsOriginal)
{
    // O_NOFOLLOW makes a symbolic link fail to open: a link to the original is no copy of it, and
    // deleting the original would leave the link dangling.
    Fd candidate(OpenRegular(fsCandidate, O_NOFOLLOW));
    Fd original(OpenRegular(fsOriginal, 0));
    bool sameFile = false;
    return SameOpenContent(candidate.get(), original.get(), sameFile) && !sameFile;
}
}

int OpenRegularFile(const std::string& fsPath)
{
    return OpenRegular(fsPath, 0);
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

int MakeFolder(const std::string& path)
{
    const std::string fsPath = ToFsName(path);
    if (mkdir(fsPath.c_str(), 0777) == 0)
        return 0;
    // An existing name is success only if it leads to a folder; a file there gives ENOTDIR.
    if (errno != EEXIST)
        return errno;
    struct stat st {};
    if (stat(fsPath.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool MoveNoReplace(const std::string& from, const std::string& to)
{
    return MoveNoReplaceError(from, to) == 0;
}

int MoveNoReplaceError(const std::string& from, const std::string& to)
{
    const std::string fsFrom = ToFsName(from), fsTo = ToFsName(to);
    int error = RenameNoReplace(fsFrom, fsTo);
    // EXDEV means the two names lie on different file systems, where only a copy can move the
    // bytes.
    if (error == EXDEV)
        error = CopyExclusive(fsFrom, fsTo);
    else if (error == 0)
        return 0;
    // A target already holding the same bytes counts as moved. If both names lead to one file,
    // IsCopy says no and the error stays, so the only copy is not deleted.
    if (error == EEXIST && IsCopy(fsTo, fsFrom))
        error = 0;
    if (error != 0)
        return error;
    // The page is whole under its new name: the original goes. Killed before this, the page is
    // in both places, and the next move of it ends here.
    unlink(fsFrom.c_str());
    return 0;
}

bool CopyNoReplace(const std::string& from, const std::string& to)
{
    return CopyNoReplaceError(from, to) == 0;
}

int CopyNoReplaceError(const std::string& from, const std::string& to)
{
    return CopyExclusive(ToFsName(from), ToFsName(to));
}

bool IsCopyOf(const std::string& candidate, const std::string& original)
{
    return IsCopy(ToFsName(candidate), ToFsName(original));
}

// Compares device and inode after following links, so two hard links to one file are the same; a
// path that cannot be read gives false.
bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return stat(ToFsName(a).c_str(), &sa) == 0 && stat(ToFsName(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

int RegularFileError(const std::string& path)
{
    Fd file(OpenRegularFile(ToFsName(path)));
    return file.get() >= 0 ? 0 : errno;
}

std::string SystemErrorText(int error)
{
    // Created once and kept for the life of the process; the "C" locale keeps messages in English
    // whatever the user's language.
    static const locale_t s_english = newlocale(LC_ALL_MASK, "C", nullptr);
    return s_english ? strerror_l(error, s_english) : std::strerror(error);
}

bool DeleteFile(const std::string& path)
{
    return DeleteFsFile(ToFsName(path));
}

int DeleteFileError(const std::string& path)
{
    return unlink(ToFsName(path).c_str()) == 0 ? 0 : errno;
}

bool RemoveFolder(const std::string& path)
{
    return RemoveFsFolder(ToFsName(path));
}

bool ReadWholeFile(const std::string& path, std::string& content)
{
    return ReadWholeFsFile(ToFsName(path), content);
}

bool DeleteFsFile(const std::string& fsPath)
{
    return unlink(fsPath.c_str()) == 0;
}

bool RemoveFsFolder(const std::string& fsPath)
{
    return rmdir(fsPath.c_str()) == 0;
}

bool IsRegularFsFile(const std::string& fsPath)
{
    struct stat st {};
    return stat(fsPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> FsPathOfOpenFile(int fd)
{
    const std::string handle = "/proc/self/fd/" + std::to_string(fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink(handle.c_str(), path.data(), path.size());
    // readlink adds no terminator and cuts silently, so a result that fills the whole buffer may
    // be incomplete and is refused.
    if (length <= 0 || static_cast<size_t>(length) >= path.size())
        return std::nullopt;
    path.resize(static_cast<size_t>(length));
    // A file whose name is gone reads as "<name> (deleted)", which may name another file.
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino)
        return std::nullopt;
    return path;
}

// Unlike IsCopyOf, two names of one file count as equal here, and links are followed on both
// sides.
bool SameFsFileContent(const std::string& fsA, const std::string& fsB)
{
    Fd a(OpenRegular(fsA, 0));
    Fd b(OpenRegular(fsB, 0));
    bool sameFile = false;
    return SameOpenContent(a.get(), b.get(), sameFile);
}

bool RemoveFsTree(const std::string& fsPath)
{
    std::error_code error;
    // remove_all reports no error for a path that does not exist, so a missing tree counts as
    // removed.
    std::filesystem::remove_all(fsPath, error);
    return !error;
}

bool ReadWholeFsFile(const std::string& fsPath, std::string& content)
{
    Fd in(OpenRegularFile(fsPath));
    if (in.get() < 0)
        return false;
    // Cleared only after a successful open: a file that cannot be opened leaves the caller's text
    // as it was, while a read error leaves the part read so far.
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
