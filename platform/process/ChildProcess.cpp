#include "ChildProcess.h"

#include "Cp1252.h"

#include <spawn.h>

extern char** environ;

namespace {
// posix_spawn's file actions, freed however the start ends.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder)
{
    std::vector<std::string> argv{ToFsName(program)};
    for (const std::string& argument : arguments)
        argv.push_back(Cp1252ToUtf8(argument));
    std::vector<char*> argvPointers;
    for (std::string& argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);

    SpawnActions actions;
    const std::string folder = ToFsName(workingFolder);
    if (posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str()) != 0)
        return false;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), actions.Get(), nullptr, argvPointers.data(), environ) != 0)
        return false;
    m_pid = pid;
    return true;
}
