/*
 * Converts text between Windows-1252 bytes, UTF-8 and QString one code point at a time, and trims
 * and upper-cases such bytes. Both directions use the same table for 0x80-0x9F; outside it a byte
 * equals its code point. Input that cannot be decoded or has no byte becomes '?', so a conversion
 * does not fail, but the way to cp1252 can lose characters.
 */
#include "Cp1252.h"

#include <array>

namespace {
// 0x80-0x9F; zero marks the five undefined bytes, which keep their C1 value.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Has no four-byte form, since the highest code point Cp1252ToCodePoint gives is 0x2122. The euro
// sign 0x20AC takes the last branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when it is malformed.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2; cp = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3; cp = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        // A continuation byte (0x80-0xBF) or a byte from 0xF8 up cannot begin a sequence.
        return 0;
    }
    if (i + len > text.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min is the smallest value that needs this length, so overlong forms are refused: C0 80
    // decodes to 0, below 0x80. Surrogates and values past the end of Unicode are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}
}

char32_t Cp1252ToCodePoint(unsigned char byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t mapped = kHighTable[byte - 0x80];
    return mapped ? mapped : byte;
}

char CodePointToCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (size_t i = 0; i < kHighTable.size(); ++i) {
        const char16_t mapped = kHighTable[i];
        // Code point 0 has returned above, so it cannot match a zero entry by mistake. U+0081
        // matches the zero at index 1 and gives byte 0x81 again, which keeps undefined bytes
        // intact on a round trip.
        if (mapped == cp || (mapped == 0 && cp == 0x80 + i))
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            out += '?';
            // Skips one byte only, so that a valid character right after the bad byte is still
            // found. A text cut off after E2 82 therefore gives two question marks.
            ++i;
        } else {
            out += CodePointToCp1252(cp);
            i += len;
        }
    }
    return out;
}

QString Cp1252ToQString(std::string_view text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    // One UTF-16 unit is enough for each byte, as no cp1252 character lies above 0xFFFF.
    for (char c : text)
        out += QChar(static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c))));
    return out;
}

std::string QStringToCp1252(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    // toUcs4 joins surrogate pairs, so a character above 0xFFFF gives one '?' and not two.
    for (char32_t cp : text.toUcs4())
        out += CodePointToCp1252(cp);
    return out;
}

bool IsWhite(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string TrimLeftWhite(std::string_view text)
{
    size_t b = 0;
    while (b < text.size() && IsWhite(text[b]))
        ++b;
    return std::string(text.substr(b));
}

std::string TrimWhite(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsWhite(text[b]))
        ++b;
    // Stopping at b keeps the length from going negative: a text of white space only ends with b
    // == e and gives an empty string.
    while (e > b && IsWhite(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

char UpperCp1252(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 0x20);
    // The accented small letters lie 0x20 above their capitals, except 0xF7, the division sign,
    // which has no case. 0xDF (ß) is below the range and stays as it is.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A: return static_cast<char>(0x8A);  // š
    case 0x9C: return static_cast<char>(0x8C);  // œ
    case 0x9E: return static_cast<char>(0x8E);  // ž
    case 0xFF: return static_cast<char>(0x9F);  // ÿ
    default: return c;
    }
}

std::string UpperCp1252(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = UpperCp1252(c);
    return out;
}
