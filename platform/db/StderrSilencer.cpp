/*
 * Points descriptor 2 at /dev/null and keeps a duplicate to restore it; stderr is flushed before
 * each switch so buffered text reaches the destination it was written for.
 */
#include "StderrSilencer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

StderrSilencer::StderrSilencer() : m_saved(-1)
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    std::fflush(stderr);
    m_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved >= 0)
        dup2(null, STDERR_FILENO);
    close(null);
}

StderrSilencer::~StderrSilencer()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
}
