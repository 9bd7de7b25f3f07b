#pragma once

#include <string>
#include <vector>

// Mounts a test makes over folders and files of its own, in a mount namespace of the calling
// thread's own: no other thread or process sees them, and they go with the object, the thread
// back in the namespace it came from. Needs the right to mount (CAP_SYS_ADMIN); without it every
// call is false and WhyNot() says what the system refused.
class PrivateMounts {
public:
    PrivateMounts();
    ~PrivateMounts();
    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;

    // A tmpfs of the given size (as mount's size option: "70m") over the folder.
    bool Tmpfs(const std::string& folder, const std::string& size);
    // The file source also seen at target (an existing file): target becomes a mount point.
    bool BindFile(const std::string& source, const std::string& target);
    // A FUSE file system over the folder, served through device (an open /dev/fuse) to this user.
    bool Fuse(const std::string& folder, int device);

    const std::string& WhyNot() const { return m_whyNot; }

private:
    bool Fail(const std::string& step);

    int m_formerNamespace = -1;
    bool m_entered = false;
    std::vector<std::string> m_mounted;
    std::string m_whyNot;
};
