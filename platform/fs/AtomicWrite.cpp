#include "AtomicWrite.h"

#include "Cp1252.h"
#include "StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {
std::string FolderOf(const std::string& fsPath)
{
    const size_t slash = fsPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fsPath.substr(0, slash);
}

mode_t ModeForNewFile(const std::string& fsPath)
{
    struct stat st {};
    if (stat(fsPath.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Runs the writer on the temporary file and makes its bytes durable; closes the file.
bool FillTemporary(int fd, mode_t mode, const std::function<bool(FILE*)>& writer)
{
    FILE* file = fdopen(fd, "w+b");
    if (!file) {
        close(fd);
        return false;
    }
    bool ok = fchmod(fd, mode) == 0 && writer(file);
    ok = fflush(file) == 0 && ok;
    ok = ok && fsync(fd) == 0;
    return fclose(file) == 0 && ok;
}

// Fills a new file named after temporaryTemplate (its six X before suffixLength last characters
// made unique) and renames it over fsPath; 0, or the system's error number of the failed step.
int WriteThroughTemporary(const std::string& fsPath, const std::string& temporaryTemplate, int suffixLength,
                          const std::function<bool(FILE*)>& writer)
{
    std::vector<char> temporary(temporaryTemplate.begin(), temporaryTemplate.end());
    temporary.push_back('\0');
    const int fd = mkostemps(temporary.data(), suffixLength, O_CLOEXEC);
    if (fd < 0)
        return errno;
    errno = 0;
    if (!FillTemporary(fd, ModeForNewFile(fsPath), writer) || rename(temporary.data(), fsPath.c_str()) != 0) {
        const int error = errno != 0 ? errno : EIO;
        unlink(temporary.data());
        return error;
    }
    SyncFolder(FolderOf(fsPath));
    return 0;
}

// A staged file's name: it never ends in the target's extension, so a folder scan for pages
// never picks one up, and one a kill left behind goes at the next clean-up.
int WriteFsThroughTemporary(const std::string& fsPath, const std::function<bool(FILE*)>& writer)
{
    const std::string suffix = StagedFile::kTempNameSuffix;
    const std::string temporary = FolderOf(fsPath) + "/" + StagedFile::TempNamePrefix() + "XXXXXX" + suffix;
    return WriteThroughTemporary(fsPath, temporary, static_cast<int>(suffix.size()), writer);
}
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(FILE*)>& writer)
{
    return WriteFileAtomicallyError(path, writer) == 0;
}

int WriteFileAtomicallyError(const std::string& path, const std::function<bool(FILE*)>& writer)
{
    return WriteFsThroughTemporary(ToFsName(path), writer);
}

bool WriteFsFileAtomically(const std::string& fsPath, const std::function<bool(FILE*)>& writer)
{
    return WriteFsThroughTemporary(fsPath, writer) == 0;
}

bool CopyFileAtomically(const std::string& fromFsPath, const std::string& toFsPath, unsigned mode)
{
    return CopyFileAtomicallyError(fromFsPath, toFsPath, mode) == 0;
}

int CopyFileAtomicallyError(const std::string& fromFsPath, const std::string& toFsPath, unsigned mode)
{
    const int source = open(fromFsPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return errno;
    const std::string suffix = StagedFile::kTempNameSuffix;
    const std::string temporary = FolderOf(toFsPath) + "/" + StagedFile::TempNamePrefix() + "XXXXXX" + suffix;
    const int error = WriteThroughTemporary(toFsPath, temporary, static_cast<int>(suffix.size()), [&](FILE* file) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(source, buffer, sizeof(buffer));
            if (n < 0)
                return false;
            if (n == 0)
                return fchmod(fileno(file), static_cast<mode_t>(mode)) == 0;
            if (fwrite(buffer, 1, static_cast<size_t>(n), file) != static_cast<size_t>(n))
                return false;
        }
    });
    close(source);
    return error;
}
