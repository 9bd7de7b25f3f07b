#pragma once

#include <cstring>
#include <string>

// A text field of a TWAIN record, up to its NUL or the field's end.
template <size_t N>
std::string IdentityText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}
