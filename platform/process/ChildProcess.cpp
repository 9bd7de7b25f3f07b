#include "ChildProcess.h"

#include "ProcessEndWait.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {
// posix_spawn's file actions and attributes, freed however the start ends.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool Prepare(const std::string& folder, ChildProcess::Grouping grouping, int inheritedFd)
    {
        // The programs ignore SIGPIPE; what they start gets the default back, as from a shell.
        short flags = POSIX_SPAWN_SETSIGDEF;
        if (grouping == ChildProcess::Grouping::OwnGroup)
            flags |= POSIX_SPAWN_SETPGROUP;
        else if (grouping == ChildProcess::Grouping::NewSession)
            flags |= POSIX_SPAWN_SETSID;
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        const int firstClosed = inheritedFd >= 0 ? 4 : 3;
        // The descriptor goes to 3 before anything else is opened over its number.
        return (inheritedFd < 0 || posix_spawn_file_actions_adddup2(&m_actions, inheritedFd, 3) == 0) &&
               posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&m_actions, firstClosed) == 0 &&
               posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str()) == 0 &&
               posix_spawnattr_setpgroup(&m_attributes, 0) == 0 &&
               posix_spawnattr_setsigdefault(&m_attributes, &defaults) == 0 &&
               posix_spawnattr_setflags(&m_attributes, flags) == 0;
    }

    const posix_spawn_file_actions_t* Actions() const { return &m_actions; }
    const posix_spawnattr_t* Attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};
}

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess()
{
    Reaped();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, Grouping grouping, int inheritedFd)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (std::string& argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);

    SpawnSetup setup;
    if (!setup.Prepare(workingFolder, grouping, inheritedFd))
        return false;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), setup.Actions(), setup.Attributes(), argvPointers.data(), environ) != 0)
        return false;
    Reaped();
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
    Reaped();
    return true;
}

void ChildProcess::ReapWhenEnded()
{
    if (m_pid <= 0 || m_endWatch)
        return;
    // Our own unreaped child: its pid cannot have been taken by another process meanwhile.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    if (pidfd < 0)
        return;
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    m_endWatch = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
    QObject::connect(m_endWatch.get(), &QSocketNotifier::activated, m_endWatch.get(), [this] { HasEnded(); });
}

void ChildProcess::KillGroup()
{
    if (m_pid <= 0)
        return;
    kill(-m_pid, SIGKILL);
    // Our own unreaped child: its pid cannot have been taken by another process meanwhile.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    const bool ended = pidfd >= 0 && EndsBefore(pidfd, std::chrono::steady_clock::now() + kKilledProcessWait);
    if (pidfd >= 0)
        close(pidfd);
    if (ended && HasEnded())
        return;
    // Left running: the event loop reaps it whenever it ends.
    ReapWhenEnded();
}

void ChildProcess::Reaped()
{
    m_pid = 0;
    if (!m_endWatch)
        return;
    const int pidfd = static_cast<int>(m_endWatch->socket());
    m_endWatch->setEnabled(false);
    // This may run inside the notifier's own signal: it goes once that has returned.
    m_endWatch.release()->deleteLater();
    close(pidfd);
}
