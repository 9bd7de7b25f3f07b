#include "WildcardMatch.h"

#include "Cp1252.h"

#include <QChar>

namespace {
bool GlobMatch(const std::u32string& p, const std::u32string& n)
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

std::u32string UpperCodePoints(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(QChar::toUpper(Cp1252ToCodePoint(static_cast<unsigned char>(c))));
    return out;
}

WildcardPattern::WildcardPattern(std::string_view pattern)
    : m_pattern(UpperCodePoints(pattern)),
      m_hasDotStar(pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
{
    if (m_hasDotStar)
        m_withoutDotStar = m_pattern.substr(0, m_pattern.size() - 2);
}

bool WildcardPattern::Matches(const std::u32string& upperName) const
{
    if (GlobMatch(m_pattern, upperName))
        return true;
    return m_hasDotStar && upperName.find(U'.') == std::u32string::npos && GlobMatch(m_withoutDotStar, upperName);
}

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    return WildcardPattern(pattern).Matches(UpperCodePoints(name));
}

bool NtfsNameLess(std::string_view a, std::string_view b)
{
    const auto ua = UpperCodePoints(a), ub = UpperCodePoints(b);
    if (ua != ub)
        return ua < ub;
    return a < b;
}
