#pragma once

#include <string>

// Scanner_Settings.vkn next to the program: the settings that belong to this installation
// and not in code, such as DatabasePassword, ConnectFormat and ListenAddress. It may hold
// the database password, so it is meant to be readable by its owner only (mode 0600).
//
// Lines of key=value, as in the parlour's timeouts file: blanks around the first '=' and
// around the line do not count, keys match in any letter case and a key stands at the start
// of its line; the first line with the key wins. Lines end with CR, LF or CR LF; a last line
// without an ending is read too. There are no comments or sections.

// The key's value; the default when the file, the key or a value is missing.
std::string GetScannerSetting(const std::string& key, const std::string& defaultValue = {});
