#include "FileFind.h"

#include "Cp1252.h"
#include "WildcardMatch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<FoundFile> found;
    const std::string fsFolder = ToFsName(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(fsFolder.c_str()), closedir);
    if (!dir)
        return found;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string fsName = entry->d_name;
        if (fsName == "." || fsName == "..")
            continue;
        std::string name = FromFsName(fsName);
        if (!WildcardMatch(pattern, name))
            continue;
        struct stat st {};
        const bool isDir = lstat((fsFolder + "/" + fsName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        found.push_back({std::move(name), isDir});
    }
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return NtfsNameLess(a.name, b.name); });
    return found;
}

std::string FindFirstDirectory(const std::string& folder, const std::string& pattern)
{
    for (const FoundFile& f : FindFiles(folder, pattern))
        if (f.isDirectory)
            return f.name;
    return {};
}
