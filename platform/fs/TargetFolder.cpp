/*
 * Creates the folder path and holds it open; creation errors are ignored because the open decides
 * success.
 */
#include "TargetFolder.h"

#include <fcntl.h>

#include <filesystem>
#include <system_error>

bool TargetFolder::Open(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    m_fd = UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return m_fd.Valid();
}
