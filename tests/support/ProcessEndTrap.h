#pragma once

#include "ProcessEnd.h"

// Turns the process's end into an exception for the test that expects it.
struct ProcessEnded {};

class ProcessEndTrap {
public:
    ProcessEndTrap() { SetProcessEndHandler([] { throw ProcessEnded{}; }); }
    ~ProcessEndTrap() { SetProcessEndHandler({}); }
};
