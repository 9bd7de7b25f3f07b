#pragma once

#include <string>
#include <string_view>

// Windows-style name matching, case-insensitive: '*' any run, '?' one character. A trailing ".*"
// also matches where the name ends before it, as long as the star before it took no dot: "*.*"
// matches every name, "INV7.1*.*" the name "INV7.1". Both texts are cp1252.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// NTFS directory order: code points upper-cased, compared as numbers; byte order breaks ties.
bool NtfsNameLess(std::string_view a, std::string_view b);

// The upper-cased code points of a cp1252 name: the key of both matching and ordering.
std::u32string UpperCodePoints(std::string_view text);

// A pattern prepared once for many names.
class WildcardPattern {
public:
    explicit WildcardPattern(std::string_view pattern);
    bool Matches(const std::u32string& upperName) const;

private:
    std::u32string m_pattern;
    std::u32string m_withoutDotStar;  // for names that end where a trailing ".*" begins
    bool m_hasDotStar;
};
