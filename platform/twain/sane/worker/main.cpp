// The manager's SANE worker: every SANE call of the manager runs here, so a backend that hangs
// or crashes costs this process, never the program's window. The manager names the socket
// it speaks on: twaindsm-worker --channel=<descriptor>.

#include "SaneServer.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* prefix = "--channel=";
    if (argc != 2 || std::strncmp(argv[1], prefix, std::strlen(prefix)) != 0)
        return 2;
    const int channel = std::atoi(argv[1] + std::strlen(prefix));
    // A manager that went away is a closed channel, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    return SaneServer(channel).Run();
}
