#pragma once

#include <string>
#include <vector>

// One entry of a folder search. Names and paths are cp1252.
struct FoundFile {
    std::string name;
    bool isDirectory = false;  // a folder, or a symbolic link to one (followed, as stat does)
    bool isLink = false;       // the entry itself is a symbolic link: deleting removes only the link
};

// Entries of folder whose names match pattern (WildcardMatch), "." and ".." left out,
// in NTFS directory order. A folder that cannot be read gives no entries.
std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern);

// The first folder among the matches, or empty text.
std::string FindFirstDirectory(const std::string& folder, const std::string& pattern);
