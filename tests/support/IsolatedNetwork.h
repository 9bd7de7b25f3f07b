#pragma once

#include <string>

// Moves the calling thread, and every process it starts afterwards, into a network namespace of
// its own: only the loopback interface, up, with the default route through it. There the fixed
// sync ports are free, a broadcast to 255.255.255.255 reaches a listener on 0.0.0.0 and its
// unicast answer comes back from 127.0.0.1, and nothing leaves the machine.
//
// Call it from the UI thread before any socket is made. Later calls answer as the first did.
// False, with the reason, where the system refuses namespaces (no privilege, no support).
bool EnterIsolatedNetwork(std::string& whyNot);
