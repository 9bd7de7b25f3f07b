/*
 * Translates errno values to Windows Sockets numbers with one stateless switch; several errno
 * values share a number, so the result cannot be mapped back.
 */
#include "WinsockError.h"

#include <cerrno>

int WinsockErrorCode(int errnoValue)
{
    switch (errnoValue) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, as equal case labels would not build.
    case EWOULDBLOCK:
#endif
        return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case ENOTCONN: return 10057;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    case EMFILE:
    case ENFILE:
        return 10024;
    case EACCES: return 10013;
    case EINVAL: return 10022;
    case EAFNOSUPPORT: return 10047;
    // Zero also comes through here unchanged.
    default: return errnoValue;
    }
}
