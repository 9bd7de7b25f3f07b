#pragma once

#include <QString>

#include <string>
#include <string_view>

// Parlour_Timeouts.vkn next to the program: lines of key=value giving the sync states' intervals
// and the retry counts. The program never writes it and has no defaults for it.

// A file-system name, as every path of the program.
std::string GetTimeoutsFilePath();

// The whole file, normalised (see NormaliseConfigText). A missing file ends the process after
// its message; the text is then empty. Read afresh on every call.
QString ReadTimeoutsFile();

// Value of key (letter case ignored), or an empty text after a message naming the key.
QString GetConfigValue(const QString& key);
// The value's leading integer; 0 when it is missing or no number.
int GetConfigInt(const QString& key);
int GetDataRetries();

// The file's lines, each with blanks trimmed at both ends and around its first '=', joined with
// CR LF. CR and LF each end a line; bytes after the last of them are not read.
QString NormaliseConfigText(std::string_view bytes);
// The value of the first line that starts with key and '=' (letter case ignored), up to the line's
// end; empty when no line does.
QString FindConfigValue(const QString& normalised, const QString& key);
