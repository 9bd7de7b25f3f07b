/*
 * Looks up one setting by reading the settings file again on every call and testing its lines in
 * order until one carries the key. Nothing is kept between calls, so a changed file counts from
 * the next lookup.
 */
#include "app/ScannerSettings.h"

#include "Cp1252.h"
#include "ExeDir.h"
#include "FileOps.h"

namespace {
// The value when the line is "key = value" for this key (upper-cased), else nothing.
bool ValueOnLine(const std::string& line, const std::string& upperKey, std::string& value)
{
    const std::string trimmed = TrimWhite(line);
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    if (UpperCp1252(TrimWhite(trimmed.substr(0, equals))) != upperKey)
        return false;
    // Only the first '=' divides the line: "Key=a=b" gives the value "a=b".
    value = TrimWhite(trimmed.substr(equals + 1));
    return true;
}
}

std::string GetScannerSetting(const std::string& key, const std::string& defaultValue)
{
    std::string content;
    ReadWholeFile(GetExeDir() + "/Scanner_Settings.vkn", content);  // a missing file holds no setting
    const std::string upperKey = UpperCp1252(key);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = content.size();
        std::string value;
        if (ValueOnLine(content.substr(start, end - start), upperKey, value))
            return value.empty() ? defaultValue : value;
        // After CR LF the next pass sees an empty line, which ValueOnLine rejects.
        start = end + 1;
    }
    return defaultValue;
}
