#include "StagedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <signal.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace {
const char* const kTempPrefix = ".staged-";
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool SetTime(int fd, std::time_t mtime)
{
    const timespec times[2] = {{0, UTIME_NOW}, {mtime, 0}};
    return futimens(fd, times) == 0;
}

// Read once: the programs never change it. Unknown, every bit counts as masked.
mode_t ProcessUmask()
{
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("Umask:"))
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
        return static_cast<mode_t>(07777);
    }();
    return mask;
}

std::string NextTempName(const char* suffix)
{
    static std::atomic<unsigned> counter{0};
    return StagedFile::TempNamePrefix() + std::to_string(counter++) + suffix;
}

struct FolderEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// What the open folder holds, each entry's type as the folder gives it or, where it does not,
// as the entry itself is (a link is a link).
std::vector<FolderEntry> EntriesIn(int folderFd)
{
    std::vector<FolderEntry> entries;
    UniqueFd listed(fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    DIR* folder = listed.Valid() ? fdopendir(listed.Get()) : nullptr;
    if (!folder)
        return entries;
    listed.Release();
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            entries.push_back({std::string(name), entry->d_type});
    }
    closedir(folder);
    for (FolderEntry& entry : entries) {
        struct stat st {};
        if (entry.type == DT_UNKNOWN && fstatat(folderFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            entry.type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    return entries;
}

// The folder's new name in parentFd, a temporary folder name of ours that nothing held; empty when
// it could not move.
std::string MoveUp(int folderFd, const std::string& name, int parentFd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string movedUp = NextTempName(StagedFile::kTempFolderSuffix);
        if (renameat2(folderFd, name.c_str(), parentFd, movedUp.c_str(), RENAME_NOREPLACE) == 0)
            return movedUp;
        if (errno == EINVAL && renameat(folderFd, name.c_str(), parentFd, movedUp.c_str()) == 0)
            return movedUp;  // a file system that cannot refuse to replace: our own names are unique
        if (errno != EEXIST)
            break;
    }
    return {};
}

// ".staged-<pid>-<anything><suffix>", whichever process the pid names.
bool HasTemporaryForm(std::string_view name, std::string_view suffix)
{
    const std::string_view prefix = kTempPrefix;
    return name.starts_with(prefix) && name.size() > prefix.size() &&
           std::isdigit(static_cast<unsigned char>(name[prefix.size()])) && name.ends_with(suffix);
}

// A temporary name whose process is gone.
bool IsLeftover(const std::string& name, std::string_view suffix)
{
    if (!HasTemporaryForm(name, suffix))
        return false;
    const pid_t pid = static_cast<pid_t>(std::atoll(name.c_str() + std::string_view(kTempPrefix).size()));
    return kill(pid, 0) != 0 && errno == ESRCH;
}
}

StagedFile::StagedFile(int folderFd, std::string name) : m_folderFd(folderFd), m_name(std::move(name))
{
    m_file = CreateTemporary(m_folderFd, m_tempName);
}

std::string StagedFile::TemporaryName()
{
    return NextTempName(kTempNameSuffix);
}

StagedFile::~StagedFile()
{
    if (!m_committed)
        Discard();
}

bool StagedFile::Write(const char* data, size_t size)
{
    return WriteAll(m_file.Get(), data, size);
}

bool StagedFile::WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool StagedFile::Commit(mode_t mode, std::time_t mtime)
{
    if (!m_file.Valid() || !SetModeAndTime(m_file.Get(), mode, mtime))
        return false;
    m_file.Reset();
    if (renameat(m_folderFd, m_tempName.c_str(), m_folderFd, m_name.c_str()) != 0)
        return false;
    m_committed = true;
    return true;
}

bool StagedFile::SetModeAndTime(int fd, mode_t mode, std::time_t mtime)
{
    return fchmod(fd, mode) == 0 && SetTime(fd, mtime);
}

bool StagedFile::SetTimeAfterCreatedWith(int fd, mode_t mode, std::time_t mtime)
{
    // A chmod per file costs a package of many small files a good part of its time.
    if ((mode & ProcessUmask()) != 0 && fchmod(fd, mode) != 0)
        return false;
    return SetTime(fd, mtime);
}

void StagedFile::Discard()
{
    if (m_tempName.empty())
        return;
    m_file.Reset();
    unlinkat(m_folderFd, m_tempName.c_str(), 0);
}

bool StagedFile::IsTemporaryName(std::string_view name)
{
    return HasTemporaryForm(name, kTempNameSuffix) || HasTemporaryForm(name, kTempFolderSuffix);
}

std::string StagedFile::TempNamePrefix()
{
    return kTempPrefix + std::to_string(getpid()) + "-";
}

// Each folder is opened alone, so that neither depth nor a folder that cannot be read stops the
// look through the others.
void StagedFile::RemoveLeftovers(const std::string& folder, bool withSubFolders)
{
    std::vector<std::string> folders{folder};
    for (bool top = true; !folders.empty(); top = false) {
        const std::string path = std::move(folders.back());
        folders.pop_back();
        const UniqueFd fd(open(path.c_str(), top ? kFolderFlags & ~O_NOFOLLOW : kFolderFlags));
        if (!fd.Valid())
            continue;
        for (const FolderEntry& entry : EntriesIn(fd.Get())) {
            if (entry.type == DT_REG && IsLeftover(entry.name, kTempNameSuffix))
                unlinkat(fd.Get(), entry.name.c_str(), 0);
            else if (entry.type == DT_DIR && IsLeftover(entry.name, kTempFolderSuffix))
                RemoveFolderOfOurs(fd.Get(), entry.name);
            else if (entry.type == DT_DIR && withSubFolders)
                folders.push_back(path + "/" + entry.name);
        }
    }
}

// Each sub-folder is moved up beside the folder under a name of ours before it is emptied, so
// that no chain of open folders grows with the depth.
void StagedFile::RemoveFolderOfOurs(int parentFd, const std::string& name)
{
    std::vector<std::string> folders{name};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        const UniqueFd fd(openat(parentFd, folder.c_str(), kFolderFlags));
        for (const FolderEntry& entry : fd.Valid() ? EntriesIn(fd.Get()) : std::vector<FolderEntry>()) {
            if (unlinkat(fd.Get(), entry.name.c_str(), 0) == 0 || errno != EISDIR)
                continue;
            std::string movedUp = MoveUp(fd.Get(), entry.name, parentFd);
            if (!movedUp.empty())
                folders.push_back(std::move(movedUp));
        }
        unlinkat(parentFd, folder.c_str(), AT_REMOVEDIR);
    }
}

UniqueFd StagedFile::CreateTemporary(int folderFd, std::string& tempName, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = NextTempName(kTempNameSuffix);
        UniqueFd file(openat(folderFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.Valid()) {
            tempName = candidate;
            return file;
        }
        if (errno != EEXIST)
            break;
    }
    return UniqueFd();
}

UniqueFd StagedFile::CreateTemporaryFolder(int parentFd, std::string& tempName, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = NextTempName(kTempFolderSuffix);
        if (mkdirat(parentFd, candidate.c_str(), mode) == 0) {
            tempName = candidate;
            return UniqueFd(openat(parentFd, candidate.c_str(), kFolderFlags));
        }
        if (errno != EEXIST)
            break;
    }
    return UniqueFd();
}
