#pragma once

#include <functional>
#include <string>

enum class BoxIcon { Plain, Stop, Exclamation, Information, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

// Results as the Windows message box gives them.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal message box; text and title are cp1252, shown as plain text. An empty title is the
// executable's name. It runs a nested event loop, so timers and sockets keep being served while
// it is open.
int ShowBox(const std::string& text, BoxIcon icon = BoxIcon::Exclamation, BoxButtons buttons = BoxButtons::Ok,
            const std::string& title = {});

// Replaces the box for tests; an empty handler restores the real one. The handler sees the
// title as the box would show it.
using BoxHandler =
    std::function<int(const std::string& text, BoxIcon icon, BoxButtons buttons, const std::string& title)>;
void SetBoxHandler(BoxHandler handler);
