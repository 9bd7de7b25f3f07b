#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>

// Which file a name held, and as what: its device and inode, size, modification time and change
// time. Two equal identities mean the same file, unchanged as far as the file system tells: a
// write moves the change time even where the writer puts the modification time back.
class FileIdentity {
public:
    // The file the name leads to now (a symbolic link is followed); none when there is none.
    static std::optional<FileIdentity> OfPath(const std::string& fsPath);
    // The file open on fd, wherever its name now is.
    static std::optional<FileIdentity> OfOpenFile(int fd);

    bool operator==(const FileIdentity& other) const = default;

private:
    explicit FileIdentity(const struct stat& st);

    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = 0;
    std::time_t m_mtimeSeconds = 0;
    long m_mtimeNanoseconds = 0;
    std::time_t m_ctimeSeconds = 0;
    long m_ctimeNanoseconds = 0;
};
