#pragma once

#include <string>

// Makes a file or folder immutable while it lives, so that not even root can delete it or, for a
// folder, add or remove a name in it. Needs CAP_LINUX_IMMUTABLE and a file system with the flag;
// without them IsSet() is false.
class Immutable {
public:
    explicit Immutable(const std::string& path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool IsSet() const { return m_set; }

private:
    bool SetFlag(bool on);

    int m_fd;
    bool m_set = false;
};
