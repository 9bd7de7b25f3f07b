/*
 * Checks that WinsockErrorCode turns known errno values into Winsock numbers and passes others
 * through.
 */
#include "WinsockError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>
#include <vector>

TEST(WinsockErrorTest, ErrnoValuesBecomeTheNumbersUsersKnow)
{
    // Several errno values share one code, such as EPIPE and ECONNRESET with 10054, so a code
    // can't be mapped back to its errno.
    const std::vector<std::pair<int, int>> table = {
        {EAGAIN, 10035}, {EWOULDBLOCK, 10035}, {EINPROGRESS, 10036}, {EALREADY, 10037},
        {ENOTSOCK, 10038}, {EMSGSIZE, 10040}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050}, {ENETUNREACH, 10051}, {ECONNABORTED, 10053}, {ECONNRESET, 10054},
        {EPIPE, 10054}, {ENOBUFS, 10055}, {ENOMEM, 10055}, {ENOTCONN, 10057}, {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065}, {EMFILE, 10024}, {ENFILE, 10024},
        {EACCES, 10013}, {EINVAL, 10022}, {EAFNOSUPPORT, 10047},
    };
    for (const auto& [error, code] : table)
        EXPECT_EQ(WinsockErrorCode(error), code) << "errno " << error;
}

TEST(WinsockErrorTest, OtherErrnoValuesStayAsTheyAre)
{
    // Zero must stay zero, or success would read as an error.
    for (int error : {0, EPERM, ENOENT, EIO, EBADF, ENOSPC})
        EXPECT_EQ(WinsockErrorCode(error), error);
}
