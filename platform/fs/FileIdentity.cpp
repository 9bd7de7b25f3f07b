/*
 * Turns the stat result of a path or an open descriptor into a value that can be kept and compared
 * later. A failed stat gives no identity, so two failures never look like one file.
 */
#include "FileIdentity.h"

FileIdentity::FileIdentity(const struct stat& st)
    : m_device(st.st_dev), m_inode(st.st_ino), m_size(st.st_size), m_mtimeSeconds(st.st_mtim.tv_sec),
      m_mtimeNanoseconds(st.st_mtim.tv_nsec), m_ctimeSeconds(st.st_ctim.tv_sec), m_ctimeNanoseconds(st.st_ctim.tv_nsec)
{
}

std::optional<FileIdentity> FileIdentity::OfPath(const std::string& fsPath)
{
    struct stat st {};
    if (stat(fsPath.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity(st);
}

std::optional<FileIdentity> FileIdentity::OfOpenFile(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity(st);
}
