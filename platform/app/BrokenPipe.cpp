/*
 * Sets the process-wide action for SIGPIPE to SIG_IGN through sigaction.
 */
#include "BrokenPipe.h"

#include <signal.h>

void IgnoreBrokenPipes()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}
