/*
 * Puts the calling thread into a new network namespace, brings its loopback interface up and
 * routes all IPv4 traffic through it. The order matters, because a route needs an interface that
 * is up. A failing step ends the sequence and hands its reason to the caller.
 */
#include "IsolatedNetwork.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
std::string Why(const char* step)
{
    return std::string(step) + ": " + std::strerror(errno);
}

bool BringLoopbackUp(int fd, std::string& whyNot)
{
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first, so that setting IFF_UP keeps the others.
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        whyNot = Why("reading the loopback interface's flags");
        return false;
    }
    request.ifr_flags |= IFF_UP;
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) {
        whyNot = Why("bringing the loopback interface up");
        return false;
    }
    return true;
}

// Appends one attribute at the aligned end of the message and moves nlmsg_len past it. With a
// 4-byte value, rta_len is 8 including its header, so the message grows from 28 to 36 bytes, then
// to 44 with the second. An attribute that would exceed capacity is left out.
void AddAttribute(nlmsghdr& message, size_t capacity, unsigned short type, const void* data, size_t size)
{
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&message) + NLMSG_ALIGN(message.nlmsg_len));
    const size_t length = RTA_LENGTH(size);
    if (NLMSG_ALIGN(message.nlmsg_len) + RTA_ALIGN(length) > capacity)
        return;
    attribute->rta_type = type;
    attribute->rta_len = static_cast<unsigned short>(length);
    std::memcpy(RTA_DATA(attribute), data, size);
    message.nlmsg_len = static_cast<unsigned>(NLMSG_ALIGN(message.nlmsg_len) + RTA_ALIGN(length));
}

// As "ip route add default dev lo src 127.0.0.1": the source address matters, since a listener
// answers a broadcast to the address it came from.
bool RouteEverythingThroughLoopback(std::string& whyNot)
{
    struct {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_NEWROUTE;
    // NLM_F_ACK asks for an answer on success too; without it the recv below would wait for one
    // that never comes.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
    request.route.rtm_family = AF_INET;
    request.route.rtm_table = RT_TABLE_MAIN;
    request.route.rtm_protocol = RTPROT_BOOT;
    request.route.rtm_scope = RT_SCOPE_LINK;
    request.route.rtm_type = RTN_UNICAST;
    const int device = static_cast<int>(if_nametoindex("lo"));
    in_addr source{};
    source.s_addr = htonl(INADDR_LOOPBACK);
    AddAttribute(request.header, sizeof request, RTA_OIF, &device, sizeof device);
    AddAttribute(request.header, sizeof request, RTA_PREFSRC, &source, sizeof source);

    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        whyNot = Why("a routing socket");
        return false;
    }
    struct {
        nlmsghdr header;
        nlmsgerr error;
    } answer{};
    const bool sent = send(fd, &request, request.header.nlmsg_len, 0) == ssize_t(request.header.nlmsg_len);
    const bool answered = sent && recv(fd, &answer, sizeof answer, 0) >= ssize_t(sizeof answer);
    close(fd);
    // The acknowledgement is itself an NLMSG_ERROR message with error 0. A refusal carries a
    // negative errno, such as -EEXIST, which is negated for Why.
    if (!answered || answer.header.nlmsg_type != NLMSG_ERROR || answer.error.error != 0) {
        errno = answered ? -answer.error.error : errno;
        whyNot = Why("adding the default route through the loopback interface");
        return false;
    }
    return true;
}

bool Enter(std::string& whyNot)
{
    if (unshare(CLONE_NEWNET) != 0) {
        whyNot = Why("unshare(CLONE_NEWNET), a network namespace of the test's own");
        return false;
    }
    // Made after unshare, since a socket stays in the namespace it was created in.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        whyNot = Why("a socket in the new namespace");
        return false;
    }
    const bool ok = BringLoopbackUp(fd, whyNot) && RouteEverythingThroughLoopback(whyNot);
    close(fd);
    return ok;
}
}

bool EnterIsolatedNetwork(std::string& whyNot)
{
    static std::string s_whyNot;
    // The static runs Enter once; another unshare would leave the first namespace for a new one.
    // s_whyNot comes first because Enter writes to it.
    static const bool s_entered = Enter(s_whyNot);
    whyNot = s_whyNot;
    return s_entered;
}
