/*
 * Ends the process through _exit, or calls the installed handler instead, whose return hands
 * control back to the caller.
 */
#include "ProcessEnd.h"

#include <unistd.h>

namespace {
std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}
}

void EndProcessNow()
{
    if (Handler()) {
        Handler()();
        return;
    }
    _exit(0);
}

void SetProcessEndHandler(std::function<void()> handler)
{
    Handler() = std::move(handler);
}
