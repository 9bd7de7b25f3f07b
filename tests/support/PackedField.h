#pragma once

// A field of a packed structure, taken by value: the test macros bind their arguments to
// references, and a reference to a misaligned field is undefined behaviour.
template <typename T>
constexpr T ValueOf(const T value)
{
    return value;
}
