/*
 * Turns script text into steps, line by line: the first matching keyword sets the kind, and a line
 * without one becomes a message to send.
 */
#include "PeerScript.h"

#include <sstream>

namespace {
// The keyword must be the whole line or be followed by a space, so "expect-prefix A" is not taken
// for "expect". Only that one space is removed.
bool TakeKeyword(const std::string& line, const std::string& keyword, std::string& rest)
{
    if (line == keyword) {
        rest.clear();
        return true;
    }
    if (line.compare(0, keyword.size() + 1, keyword + " ") != 0)
        return false;
    rest = line.substr(keyword.size() + 1);
    return true;
}
}

bool ParseScriptLine(std::string line, PeerStep& step)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty() || line[0] == '#')
        return false;
    static const std::pair<const char*, PeerStep::Kind> keywords[] = {
        {"expect-prefix", PeerStep::Kind::ExpectPrefix},
        {"expect", PeerStep::Kind::Expect},
        {"sleep", PeerStep::Kind::Sleep},
        {"send", PeerStep::Kind::Send},
        {"close", PeerStep::Kind::Close},
    };
    for (const auto& [keyword, kind] : keywords) {
        if (TakeKeyword(line, keyword, step.text)) {
            step.kind = kind;
            return true;
        }
    }
    step = {PeerStep::Kind::Send, line};
    return true;
}

std::vector<PeerStep> ParseScript(const std::string& text)
{
    std::vector<PeerStep> steps;
    std::istringstream lines(text);
    std::string line;
    // Reused for all lines, which works because ParseScriptLine sets both kind and text whenever
    // it returns true.
    PeerStep step;
    while (std::getline(lines, line))
        if (ParseScriptLine(line, step))
            steps.push_back(step);
    return steps;
}
