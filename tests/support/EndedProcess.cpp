/*
 * Forks a child that exits at once and reaps it before returning.
 */
#include "EndedProcess.h"

#include <sys/wait.h>
#include <unistd.h>

pid_t EndedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    if (child < 0 || waitpid(child, nullptr, 0) != child)
        return 0;
    return child;
}
