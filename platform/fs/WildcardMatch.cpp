#include "WildcardMatch.h"

#include "Cp1252.h"

#include <QChar>

#include <vector>

namespace {
// Stands for the last '*' before a trailing ".*" when that ".*" matches nothing: it matches any
// run without a dot. A private-use code point, which no cp1252 name holds.
constexpr char32_t kStarWithoutDot = U'\uE000';

// Whether p matches all of n, row by row of the pattern from its end: a name is short, and the
// table copes with a star that may not take every character.
bool GlobMatch(const std::u32string& p, const std::u32string& n)
{
    std::vector<char> below(n.size() + 1, 0);  // p[i + 1 ...] against n[j ...]
    std::vector<char> row(n.size() + 1, 0);
    below[n.size()] = 1;
    for (size_t i = p.size(); i-- > 0;) {
        const char32_t c = p[i];
        const bool star = c == U'*' || c == kStarWithoutDot;
        row[n.size()] = star && below[n.size()];
        for (size_t j = n.size(); j-- > 0;) {
            if (star)
                row[j] = below[j] || (row[j + 1] && (c == U'*' || n[j] != U'.'));
            else
                row[j] = below[j + 1] && (c == U'?' || c == n[j]);
        }
        std::swap(row, below);
    }
    return below[0] != 0;
}

// The pattern without its trailing ".*", for names that end where that ".*" begins: the last star
// then takes no dot, so a name with no further dot matches, and so does one whose dots all came
// before the star ("INV7.1*.*" matches the folder "INV7.1").
std::u32string WithoutDotStar(const std::u32string& pattern)
{
    std::u32string stem = pattern.substr(0, pattern.size() - 2);
    const size_t lastStar = stem.rfind(U'*');
    if (lastStar != std::u32string::npos)
        stem[lastStar] = kStarWithoutDot;
    return stem;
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
        m_withoutDotStar = WithoutDotStar(m_pattern);
}

bool WildcardPattern::Matches(const std::u32string& upperName) const
{
    if (GlobMatch(m_pattern, upperName))
        return true;
    return m_hasDotStar && GlobMatch(m_withoutDotStar, upperName);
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
