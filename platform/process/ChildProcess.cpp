#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace {
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool Prepare(const std::string& folder, ChildProcess::Grouping grouping)
    {
        const short flags = grouping == ChildProcess::Grouping::OwnGroup ? POSIX_SPAWN_SETPGROUP : POSIX_SPAWN_SETSID;
        // Descriptors of ours that lack close-on-exec (a library's) must not reach the child either.
        return posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
               posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0 &&
               posix_spawnattr_setpgroup(&attributes, 0) == 0 && posix_spawnattr_setflags(&attributes, flags) == 0;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& folder, Grouping grouping)
{
    m_pid = -1;
    if (argv.empty())
        return false;
    SpawnSetup setup;
    if (!setup.Prepare(folder, grouping))
        return false;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ) != 0)
        return false;
    m_pid = pid;
    return true;
}

bool ChildProcess::HasEnded()
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    pid_t result = 0;
    do {
        result = waitpid(m_pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return false;
    m_pid = -1;
    return true;
}

void ChildProcess::KillGroup()
{
    if (m_pid <= 0)
        return;
    kill(-m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}
