#pragma once

#include <string>
#include <vector>

// One step of a host session.
struct PeerStep {
    enum class Kind { Send, Expect, ExpectPrefix, Sleep, Close };
    Kind kind = Kind::Send;
    std::string text;  // the message, the expected text or prefix, or the milliseconds
};

// One line of a script: "expect TEXT", "expect-prefix TEXT", "sleep MS", "send TEXT" (TEXT may be
// empty: an empty message), "close"; a blank line or one starting with '#' is no step; any other
// line is a message to send as it stands. A trailing CR is dropped. False: no step.
bool ParseScriptLine(std::string line, PeerStep& step);

// The steps of a whole script.
std::vector<PeerStep> ParseScript(const std::string& text);
