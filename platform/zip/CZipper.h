#pragma once

#include <string>
#include <string_view>

// Zips one file into an archive next to it. Paths are UTF-8.
class CZipper {
public:
    // The archive holds the file under its bare name (Windows-1252, as Windows tools read it),
    // with its modification time, deflated at the default level. The archive's path is the
    // file's with the extension replaced by "zip"; it is written whole or not at all.
    static bool ZipFile(const std::string& path, std::string& archivePath);
};

// "Milk.dat" -> "Milk.zip", "MILK" -> "MILK.zip"; the extension is looked for only after the
// last '/' or '\'.
std::string ZipNameOf(std::string_view name);
