#pragma once

#include <functional>

// Ends the process at once with exit code 0, without unwinding or running destructors, as a
// fatal configuration error does after its message box.
void EndProcessNow();

// Replaces the ending for tests (which throw from it or record it); an empty handler restores it.
// Callers of EndProcessNow therefore go on safely when it returns.
void SetProcessEndHandler(std::function<void()> handler);
