#pragma once

#include <string>

// A small file system mounted over a folder and filled up, so that writing there fails with "No
// space left on device" as on a full disk. The mount lives in a mount namespace of the calling
// thread's own: no other thread or process sees it, and it goes with the object, the thread back
// in the namespace it came from. Needs the right to mount (CAP_SYS_ADMIN); without it IsFull() is
// false and WhyNot() says what the system refused.
class FullDisk {
public:
    explicit FullDisk(const std::string& folder);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool IsFull() const { return m_full; }
    const std::string& WhyNot() const { return m_whyNot; }

private:
    bool Mount();
    bool Fill();
    bool Fail(const std::string& step);

    std::string m_folder;
    int m_formerNamespace = -1;
    bool m_mounted = false;
    bool m_full = false;
    std::string m_whyNot;
};
