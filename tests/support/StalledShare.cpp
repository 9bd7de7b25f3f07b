/*
 * Plays the server side of a FUSE mount that completes the FUSE_INIT handshake and leaves later
 * requests unanswered. The constructor opens the device, mounts it and answers the handshake, and
 * m_ready is set when all of that worked. On destruction the device is closed first, and m_mounts
 * then detaches the folder.
 */
#include "StalledShare.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr uint32_t kMaxWrite = 4096;
}

StalledShare::StalledShare(const std::string& folder) : m_request(kRequestBuffer)
{
    // O_NONBLOCK lets HasTakenARequest come back at once when no request is queued.
    m_device = open("/dev/fuse", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (m_device < 0) {
        m_whyNot = std::string("opening /dev/fuse: ") + std::strerror(errno);
        return;
    }
    // When the mount itself fails, m_whyNot stays empty and WhyNot() gives the reason kept by
    // m_mounts.
    m_ready = m_mounts.Fuse(folder, m_device) && AnswerStartUp();
}

StalledShare::~StalledShare()
{
    // Aborts the connection: every request taken ends with an error, so its process ends.
    if (m_device >= 0)
        close(m_device);
}

bool StalledShare::AnswerStartUp()
{
    // The mount has queued FUSE_INIT; nothing reaches the file system before it is answered.
    pollfd ready{m_device, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1 ||
        read(m_device, m_request.data(), m_request.size()) < static_cast<ssize_t>(sizeof(fuse_in_header) + sizeof(fuse_init_in))) {
        m_whyNot = "no FUSE_INIT came from the mount";
        return false;
    }
    fuse_in_header in{};
    std::memcpy(&in, m_request.data(), sizeof in);
    fuse_init_in init{};
    std::memcpy(&init, m_request.data() + sizeof in, sizeof init);
    // Header and body go out in one write, as the kernel takes each write as one whole reply;
    // unique ties it to the request.
    struct {
        fuse_out_header header;
        fuse_init_out init;
    } answer{};
    answer.header = {static_cast<uint32_t>(sizeof answer), 0, in.unique};
    answer.init.major = FUSE_KERNEL_VERSION;
    answer.init.minor = FUSE_KERNEL_MINOR_VERSION;
    answer.init.max_readahead = init.max_readahead;
    answer.init.max_write = kMaxWrite;
    answer.init.time_gran = 1;
    if (in.opcode != FUSE_INIT || write(m_device, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) {
        m_whyNot = std::string("answering FUSE_INIT: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool StalledShare::HasTakenARequest()
{
    // Ends when the queue is empty; m_taken keeps its value, so a request taken by an earlier call
    // still counts.
    while (m_ready && read(m_device, m_request.data(), m_request.size()) > 0)
        m_taken = true;
    return m_taken;
}
