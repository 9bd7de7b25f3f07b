#pragma once

#include <sys/types.h>

// The id of a child that has ended and been reaped: what the leftovers of a killed process name.
// 0 when no child could be started.
pid_t EndedProcessId();
