#include "StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <signal.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {
const char* const kTempPrefix = ".staged-";
const char* const kTempSuffix = StagedFile::kTempNameSuffix;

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

std::string NextTempName()
{
    static std::atomic<unsigned> counter{0};
    return StagedFile::TempNamePrefix() + std::to_string(counter++) + kTempSuffix;
}

// ".staged-<pid>-<anything>.part" whose process is gone.
bool IsLeftover(const std::string& name)
{
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix))
        return false;
    const std::string afterPrefix = name.substr(std::string_view(kTempPrefix).size());
    if (afterPrefix.empty() || !std::isdigit(static_cast<unsigned char>(afterPrefix.front())))
        return false;
    const pid_t pid = static_cast<pid_t>(std::atoll(afterPrefix.c_str()));
    return kill(pid, 0) != 0 && errno == ESRCH;
}
}

StagedFile::StagedFile(int folderFd, std::string name) : m_folderFd(folderFd), m_name(std::move(name))
{
    m_file = CreateTemporary(m_folderFd, m_tempName);
}

std::string StagedFile::TemporaryName()
{
    return NextTempName();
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

std::string StagedFile::TempNamePrefix()
{
    return kTempPrefix + std::to_string(getpid()) + "-";
}

void StagedFile::RemoveLeftovers(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error) && IsLeftover(it->path().filename().string()))
            fs::remove(it->path(), error);
        error.clear();
    }
}

UniqueFd StagedFile::CreateTemporary(int folderFd, std::string& tempName, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = NextTempName();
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
