#pragma once

#include <algorithm>
#include <cstring>
#include <string>

// A text field of a TWAIN record, up to its NUL or the field's end.
template <size_t N>
std::string IdentityText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Copies text into a TWAIN text field, cut to fit, NUL-ended.
template <size_t N>
void SetIdentityText(char (&field)[N], const std::string& text)
{
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}
