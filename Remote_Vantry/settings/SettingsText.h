#pragma once

#include <QString>

#include <string>

// The program's text is wide; files and the wire carry 8-bit text of the Windows-1252 code page.
std::string ToStdString(const QString& text);
QString FromStdString(std::string_view bytes);

// Whether a fixed listener address text is anything but "0.0.0.0" (an empty text counts as set,
// so callers test for emptiness first).
bool IsAddressSet(const QString& address);

// The integer a number field holds: leading blanks, an optional sign and digits; 0 when none.
int ReadInt(const QString& text);

// Whether text can stand on one line of a settings file: no CR, LF or NUL, which would split
// it or cut it short when the file is read back.
bool FitsOnSettingsLine(const QString& text);
