#include "WildcardMatch.h"

#include "Cp1252.h"

#include <QChar>

#include <vector>

namespace {
std::vector<char32_t> UpperCodePoints(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(QChar::toUpper(Cp1252ToCodePoint(static_cast<unsigned char>(c))));
    return out;
}

bool GlobMatch(const std::vector<char32_t>& p, const std::vector<char32_t>& n)
{
    size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*')
        ++pi;
    return pi == p.size();
}
}

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    const auto n = UpperCodePoints(name);
    if (GlobMatch(UpperCodePoints(pattern), n))
        return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*"
        && name.find('.') == std::string_view::npos)
        return GlobMatch(UpperCodePoints(pattern.substr(0, pattern.size() - 2)), n);
    return false;
}

bool NtfsNameLess(std::string_view a, std::string_view b)
{
    const auto ua = UpperCodePoints(a), ub = UpperCodePoints(b);
    if (ua != ub)
        return ua < ub;
    return a < b;
}
