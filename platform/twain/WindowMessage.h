#pragma once

// The window message that a dialog's pre-translation offers to the enabled source. The source
// does not read it: its events come through the event descriptor (DsmExtension.h), and the
// dialog makes up one of these whenever that descriptor turns readable.

#include "DsmLibrary.h"

#include <cstdint>

struct WindowMessage {
    TwainWindow hwnd = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The message a dialog makes up when the source's event descriptor is readable.
constexpr uint32_t kTwainEventMessage = 0x8000 + 0x0601;
