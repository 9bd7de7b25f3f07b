/*
 * Builds a start command from a file's first bytes: an ELF or "#!" file gets its execute bits and
 * leads the list, any other goes to /bin/sh as its first argument.
 */
#include "ProgramCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {
bool RunsItself(const std::string& program)
{
    const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[4] = {};
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    // Two bytes are enough for "#!", ELF needs all four. The literal is split because E would
    // otherwise be read as another hex digit of \x7f.
    return (n == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) || (n >= 2 && head[0] == '#' && head[1] == '!');
}

void MakeExecutable(const std::string& program)
{
    struct stat st {};
    // Adds execute permission for everyone and keeps the other mode bits: 0644 becomes 0755.
    if (stat(program.c_str(), &st) == 0)
        chmod(program.c_str(), (st.st_mode & 07777) | 0111);
}
}

std::vector<std::string> ProgramCommand(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> argv;
    if (RunsItself(program)) {
        MakeExecutable(program);
    } else {
        argv.push_back("/bin/sh");
    }
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}
