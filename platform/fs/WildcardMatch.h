#pragma once

#include <string_view>

// Windows-style name matching, case-insensitive: '*' any run, '?' one character;
// "*.*" and a trailing ".*" also match names without a dot. Both texts are cp1252.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// NTFS directory order: code points upper-cased, compared as numbers; byte order breaks ties.
bool NtfsNameLess(std::string_view a, std::string_view b);
