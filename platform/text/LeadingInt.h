#pragma once

#include <string_view>

// The C library's atoi reading of the start of a text, without consulting the locale: leading
// white space, an optional sign, the digits that follow; no digits gives 0. Values beyond
// 32 bits saturate at the nearest limit.
int ReadLeadingInt(std::string_view text);
