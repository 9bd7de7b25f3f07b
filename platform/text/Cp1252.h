#pragma once

#include <QList>
#include <QString>

#include <string>
#include <string_view>

// Scanner holds its text as Windows-1252 bytes; these convert at the edges
// (widgets, file-system names, database drivers). Nothing here consults the locale.

// Unicode code point of one cp1252 byte. The five undefined bytes map to the C1 point of the same value.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The cp1252 byte of a code point, or '?' when the code page cannot hold it.
char CodePointToCp1252(char32_t codePoint);

std::string Cp1252ToUtf8(std::string_view text);
// Invalid UTF-8 sequences become '?' like unmappable characters.
std::string Utf8ToCp1252(std::string_view text);

QString Cp1252ToQString(std::string_view text);
std::string QStringToCp1252(const QString& text);

// File-system names on Linux are UTF-8.
inline std::string ToFsName(std::string_view cp1252) { return Cp1252ToUtf8(cp1252); }
inline std::string FromFsName(std::string_view utf8) { return Utf8ToCp1252(utf8); }

// White space as the C library's isspace knows it in the C locale: blank, \t \n \v \f \r.
bool IsWhite(char c);
std::string TrimWhite(std::string_view text);
std::string TrimLeftWhite(std::string_view text);

// Upper-casing by the cp1252 table (a-z, the accented letters, š œ ž ÿ).
char UpperCp1252(char c);
std::string UpperCp1252(std::string_view text);
