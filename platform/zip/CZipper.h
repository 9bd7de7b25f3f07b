#pragma once

#include <string>
#include <string_view>

// Zips one file into an archive next to it. Paths are UTF-8.
class CZipper {
public:
    // The archive holds the file under its bare name (Windows-1252, as Windows tools read it),
    // with its modification time, deflated at the default level. It is made beside the file under
    // a temporary name of this process (StagedFile::CreateTemporary), which no user file has and
    // a start after a kill removes; the caller deletes it once read. Nothing is left on failure.
    static bool ZipFile(const std::string& path, std::string& archivePath);
    // The same for the file already open on sourceFd under that path (a link's name, say): the
    // bytes zipped are that file's whatever the name leads to meanwhile.
    static bool ZipOpenFile(int sourceFd, const std::string& path, std::string& archivePath);
};

// The name a file's archive is announced under: "Milk.dat" -> "Milk.zip", "MILK" -> "MILK.zip";
// the extension is looked for only after the last '/' or '\'.
std::string ZipNameOf(std::string_view name);
