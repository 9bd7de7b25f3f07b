#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>

// Which file a name held, and as what: its device and inode, size and modification time. Two
// equal identities mean the same file, unchanged as far as the file system tells.
class FileIdentity {
public:
    // The file the name leads to now (a symbolic link is followed); none when there is none.
    static std::optional<FileIdentity> OfPath(const std::string& fsPath);

    bool operator==(const FileIdentity& other) const = default;

private:
    explicit FileIdentity(const struct stat& st);

    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = 0;
    std::time_t m_mtimeSeconds = 0;
    long m_mtimeNanoseconds = 0;
};
