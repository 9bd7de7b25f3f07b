#pragma once

#include <functional>

// Serves Qt events for a while, as the dialog's message loop would, without sleeping blind.

// Serves events for ms milliseconds.
void PumpFor(int ms);
// Serves events until done() holds or timeoutMs has passed; whether done() held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
