/*
 * Composes ODBC connection strings for database files and reads the file name back out of them.
 * DefaultConnectFormat supplies a format, FormatConnectString puts the path into it, and
 * PasswordAttribute makes one more attribute to append. DatabaseFileOf works on the finished
 * string.
 */
#include "ConnectString.h"

#include "ComError.h"
#include "Cp1252.h"

#include <array>

namespace {
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, so "/data.v2/main" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return UpperCp1252(path.substr(dot + 1));
}
}

std::string DefaultConnectFormat(const std::string& databasePath)
{
    static const std::array<const char*, 4> kSqliteExtensions = {"DB", "DB3", "SQLITE", "SQLITE3"};
    const std::string extension = ExtensionOf(databasePath);
    for (const char* sqlite : kSqliteExtensions)
        if (extension == sqlite)
            return "Driver={SQLite3};Database=%s;NoCreat=1;";
    return "Driver={MDBTools};DBQ=%s;";
}

std::string FormatConnectString(const std::string& format, const std::string& path)
{
    if (path.find(';') != std::string::npos)
        throw ComError(E_FAIL, "'" + path + "' is not a valid path.");
    std::string text = format;
    const size_t placeholder = text.find("%s");
    // A format without %s comes back unchanged and the path is not used.
    if (placeholder != std::string::npos)
        text.replace(placeholder, 2, path);
    return text;
}

std::string PasswordAttribute(const std::string& password)
{
    // ODBC's quoting: braces around the value, a closing brace doubled.
    std::string quoted;
    // The password a}b becomes PWD={a}}b};
    for (char c : password) {
        quoted += c;
        if (c == '}')
            quoted += '}';
    }
    return "PWD={" + quoted + "};";
}

std::string DatabaseFileOf(const std::string& connectionString)
{
    size_t start = 0;
    // The last attribute needs no semicolon: end is then the string's size, and start = end + 1
    // stops the loop.
    while (start <= connectionString.size()) {
        size_t end = connectionString.find(';', start);
        if (end == std::string::npos)
            end = connectionString.size();
        const std::string attribute = connectionString.substr(start, end - start);
        const size_t equals = attribute.find('=');
        // The split is at the first '=', so the value may contain more of them. The first matching
        // attribute wins.
        if (equals != std::string::npos) {
            const std::string key = UpperCp1252(TrimWhite(attribute.substr(0, equals)));
            if (key == "DBQ" || key == "DATABASE")
                return attribute.substr(equals + 1);
        }
        start = end + 1;
    }
    return {};
}
