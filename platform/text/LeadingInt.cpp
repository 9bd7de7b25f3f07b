/*
 * Reads a leading decimal number by letting a wider value run just past the int range and then
 * clamping it.
 */
#include "LeadingInt.h"

#include "Cp1252.h"

#include <climits>

int ReadLeadingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value <= INT_MAX)
            value = value * 10 + (text[i] - '0');
    if (value > INT_MAX)
        value = negative ? -static_cast<long long>(INT_MAX) - 1 : INT_MAX;
    else if (negative)
        value = -value;
    return static_cast<int>(value);
}
