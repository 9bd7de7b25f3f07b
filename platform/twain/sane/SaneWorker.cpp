#include "SaneWorker.h"

#include "WireReader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

constexpr const char* kWorkerName = "twaindsm-worker";

std::chrono::steady_clock::time_point After(std::chrono::milliseconds bound)
{
    return std::chrono::steady_clock::now() + bound;
}

// Between fork and exec only calls that are safe in a copy of a threaded process.
[[noreturn]] void RunWorker(const char* path, char* const argv[], int channel)
{
    // The worker goes with the program, whatever way the program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Its own process group: a kill takes whatever the backend started along.
    setpgid(0, 0);
    fcntl(channel, F_SETFD, 0);
    execv(path, argv);
    _exit(127);
}

} // namespace

SaneWorker::SaneWorker() = default;

SaneWorker::~SaneWorker()
{
    if (m_channel < 0)
        return;
    // A closed channel asks the worker to let its device go and end.
    close(m_channel);
    Reap(kCallBound);
}

std::string SaneWorker::ExecutablePath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&SaneWorker::ExecutablePath), &info) == 0 || !info.dli_fname)
        return kWorkerName;
    const std::string library = info.dli_fname;
    const size_t slash = library.rfind('/');
    return slash == std::string::npos ? kWorkerName : library.substr(0, slash + 1) + kWorkerName;
}

bool SaneWorker::Installed()
{
    return access(ExecutablePath().c_str(), X_OK) == 0;
}

bool SaneWorker::Launch()
{
    const std::string path = ExecutablePath();
    if (access(path.c_str(), X_OK) != 0)
        return false;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const std::string channelArgument = "--channel=" + std::to_string(ends[1]);
    std::string name = kWorkerName;
    char* const argv[] = {name.data(), const_cast<char*>(channelArgument.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0)
        RunWorker(path.c_str(), argv, ends[1]);
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return false;
    }
    // Also set here: the group must exist before a kill may name it.
    setpgid(pid, pid);
    std::lock_guard lock(m_processMutex);
    m_pid = pid;
    m_reaped = false;
    m_channel = ends[0];
    m_reader = FrameReader(m_channel);
    return true;
}

FrameReader::Result SaneWorker::ReadGreeting(std::chrono::steady_clock::time_point deadline)
{
    if (m_greeted)
        return FrameReader::Result::Frame;
    std::string frame;
    const FrameReader::Result result = m_reader.Next(frame, deadline);
    if (result != FrameReader::Result::Frame)
        return result;
    WireReader hello(frame);
    int64_t initStatus = 0;
    hello.Int(initStatus);
    for (std::string& text : m_statusTexts)
        hello.Text(text);
    // SANE that does not start is of no use: the worker ends on its own, as after a failure.
    if (!hello.Ok() || initStatus != SANE_STATUS_GOOD)
        return FrameReader::Result::Closed;
    m_greeted = true;
    return FrameReader::Result::Frame;
}

bool SaneWorker::Answered(FrameReader::Result result)
{
    if (result == FrameReader::Result::Frame)
        return true;
    Lost(result);
    return false;
}

bool SaneWorker::Greeted(std::chrono::milliseconds bound)
{
    std::lock_guard lock(m_requestMutex);
    return Usable() && Answered(ReadGreeting(After(bound)));
}

bool SaneWorker::Call(const std::string& request, std::string& answer, std::chrono::milliseconds bound)
{
    std::lock_guard lock(m_requestMutex);
    const auto deadline = After(bound);
    if (!Usable() || !Answered(ReadGreeting(deadline)))
        return false;
    if (!WriteFrame(m_channel, request))
        return Answered(FrameReader::Result::Closed);
    return Answered(m_reader.Next(answer, deadline));
}

bool SaneWorker::Post(const std::string& request)
{
    std::lock_guard lock(m_requestMutex);
    if (!Usable())
        return false;
    return WriteFrame(m_channel, request) || Answered(FrameReader::Result::Closed);
}

std::optional<std::string> SaneWorker::TakeAnswer()
{
    std::lock_guard lock(m_requestMutex);
    const auto now = std::chrono::steady_clock::now();
    if (!Usable())
        return std::nullopt;
    FrameReader::Result result = ReadGreeting(now);
    std::string answer;
    if (result == FrameReader::Result::Frame)
        result = m_reader.Next(answer, now);
    if (result == FrameReader::Result::Frame)
        return answer;
    // Nothing yet is no failure here.
    if (result == FrameReader::Result::Closed)
        Lost(result);
    return std::nullopt;
}

int SaneWorker::Descriptor() const
{
    return m_channel;
}

// No answer in time: the worker is ended. No answer at all: it ended on its own, unless a kill
// from another thread was what ended it.
void SaneWorker::Lost(FrameReader::Result result)
{
    if (result == FrameReader::Result::Closed && !m_killed)
        m_died = true;
    else
        Kill();
    Reap(kCallBound);
}

void SaneWorker::Kill()
{
    std::lock_guard lock(m_processMutex);
    if (m_reaped || m_killed || m_died)
        return;
    m_killed = true;
    kill(-m_pid, SIGKILL);
    kill(m_pid, SIGKILL);
}

// A worker that ends on its own gets the bound to do so, then the kill. A killed one that will
// not go even then (stuck inside a device's driver) is left a zombie rather than block the window.
void SaneWorker::Reap(std::chrono::milliseconds bound)
{
    if (WaitForEnd(After(bound)))
        return;
    Kill();
    WaitForEnd(After(std::chrono::seconds(1)));
}

bool SaneWorker::WaitForEnd(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        {
            std::lock_guard lock(m_processMutex);
            int status = 0;
            const pid_t ended = m_reaped ? m_pid : waitpid(m_pid, &status, WNOHANG);
            // ECHILD: already reaped by whoever else waits for children.
            if (ended == m_pid || (ended < 0 && errno == ECHILD)) {
                m_reaped = true;
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SaneWorker::Killed() const
{
    return m_killed;
}

bool SaneWorker::Died() const
{
    return m_died;
}

bool SaneWorker::Usable() const
{
    return m_channel >= 0 && !m_killed && !m_died;
}

std::string SaneWorker::StatusText(SANE_Status status) const
{
    const auto index = static_cast<size_t>(status);
    return index < m_statusTexts.size() ? m_statusTexts[index] : std::string();
}
