/*
 * Reduces an untrusted name to a plain relative path by rebuilding it component by component, or
 * refuses it. NamesTheFolderItself recognises names such as "./", for which safeRelative has no
 * result.
 */
#include "SafeRelative.h"

#include <cctype>

namespace {
bool NamesDrive(std::string_view name)
{
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}
}

std::optional<std::string> safeRelative(std::string_view name)
{
    std::string slashed(name);
    for (char& c : slashed) {
        if (c == '\\')
            c = '/';
    }
    // The file system ends a name at its first NUL: a name holding one would be checked as one
    // name and created as another.
    if (slashed.empty() || slashed.front() == '/' || NamesDrive(slashed) || slashed.find('\0') != std::string::npos)
        return std::nullopt;

    std::string relative;
    size_t start = 0;
    // With "<=", a trailing slash gives one last empty component, which is dropped: "a\.\b//"
    // becomes "a/b".
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos)
            end = slashed.size();
        const std::string_view part = std::string_view(slashed).substr(start, end - start);
        // Only a component that is exactly ".." is refused; "..a" is an ordinary name.
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!relative.empty())
                relative += '/';
            relative += part;
        }
        start = end + 1;
    }
    if (relative.empty())
        return std::nullopt;
    return relative;
}

bool NamesTheFolderItself(std::string_view name)
{
    // Only dots and separators with no two dots together leaves just "." and empty components.
    return !name.empty() && name.front() != '/' && name.front() != '\\' &&
           name.find_first_not_of("./\\") == std::string_view::npos && name.find("..") == std::string_view::npos;
}
