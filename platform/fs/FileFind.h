#pragma once

#include <string>
#include <vector>

// One entry of a folder search. Names and paths are cp1252.
struct FoundFile {
    std::string name;
    bool isDirectory = false;  // a real folder; a symbolic link never counts as one
};

// Entries of folder whose names match pattern (WildcardMatch), "." and ".." left out,
// in NTFS directory order. A folder that cannot be read gives no entries.
std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern);

// The first folder among the matches, or empty text.
std::string FindFirstDirectory(const std::string& folder, const std::string& pattern);
