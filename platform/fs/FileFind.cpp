/*
 * Lists the entries of one folder that match a wildcard, in a fixed order whatever order the file
 * system returns them in. Each name is upper-cased once, and that key serves both the match and
 * the sort. The kind is read for matching entries only, which spares system calls, and the
 * first-directory search relies on the sorted result.
 */
#include "FileFind.h"

#include "Cp1252.h"
#include "WildcardMatch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {
// The entry's kind: most file systems tell it without a further call; a link is followed to see
// whether it reaches a folder.
void ReadKind(const dirent& entry, const std::string& fsFolder, FoundFile& file)
{
    const std::string path = fsFolder + "/" + entry.d_name;
    struct stat st {};
    unsigned char type = entry.d_type;
    // Anything that is neither a link nor a folder becomes DT_REG here, which is enough for the
    // two flags set below.
    if (type == DT_UNKNOWN && lstat(path.c_str(), &st) == 0)
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    file.isLink = type == DT_LNK;
    // A link whose target is gone fails stat and so counts as no folder.
    file.isDirectory = file.isLink ? stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) : type == DT_DIR;
}
}

std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern)
{
    struct Entry {
        std::u32string key;
        FoundFile file;
    };
    std::vector<Entry> entries;
    const WildcardPattern match(pattern);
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
        std::u32string key = UpperCodePoints(name);
        if (!match.Matches(key))
            continue;
        FoundFile file{std::move(name)};
        ReadKind(*entry, fsFolder, file);
        entries.push_back({std::move(key), std::move(file)});
    }
    // NTFS order: upper-cased code points, then bytes.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Names differing only in case have equal keys, so bytes decide: "A.TXT" (0x41) comes
        // before "a.txt" (0x61).
        return a.key != b.key ? a.key < b.key : a.file.name < b.file.name;
    });
    found.reserve(entries.size());
    for (Entry& e : entries)
        found.push_back(std::move(e.file));
    return found;
}

std::string FindFirstDirectory(const std::string& folder, const std::string& pattern)
{
    for (const FoundFile& f : FindFiles(folder, pattern))
        if (f.isDirectory)
            return f.name;
    return {};
}
