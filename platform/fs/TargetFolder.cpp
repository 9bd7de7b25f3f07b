#include "TargetFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// made is null when a missing level must stay missing.
UniqueFd OpenLevel(int parentFd, const std::string& name, mode_t mode, bool* made)
{
    int fd = openat(parentFd, name.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && made) {
        *made = mkdirat(parentFd, name.c_str(), mode) == 0;
        if (!*made && errno != EEXIST)
            return UniqueFd();
        fd = openat(parentFd, name.c_str(), kFolderFlags);
    }
    return UniqueFd(fd);
}
}

bool TargetFolder::Open(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    m_fd = UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return m_fd.Valid();
}

UniqueFd TargetFolder::Folder(const std::string& relative, mode_t mode, std::vector<std::string>* made) const
{
    return Walk(relative, mode, made, true);
}

UniqueFd TargetFolder::Existing(const std::string& relative) const
{
    return Walk(relative, 0, nullptr, false);
}

UniqueFd TargetFolder::Walk(const std::string& relative, mode_t mode, std::vector<std::string>* made, bool mayMake) const
{
    UniqueFd current(fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    while (current.Valid() && start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        bool madeLevel = false;
        current = OpenLevel(current.Get(), relative.substr(start, end - start), mode, mayMake ? &madeLevel : nullptr);
        if (madeLevel && made)
            made->push_back(relative.substr(0, end));
        start = end + 1;
    }
    return current;
}

UniqueFd TargetFolder::ParentOf(const std::string& relative, mode_t mode, std::string& leaf) const
{
    const size_t slash = relative.rfind('/');
    leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return Folder(slash == std::string::npos ? std::string() : relative.substr(0, slash), mode);
}
