#pragma once

#include <functional>
#include <memory>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

class EntryInflater;
class MappedArchive;
struct tm_unz_s;
class StagedUnpack;
class TargetFolder;

// Unpacks a zip archive into a folder. Paths and entry names are UTF-8; entry names stored
// without the UTF-8 flag are read as Windows-1252, as Windows zip tools write them.
class CUnzipper {
public:
    CUnzipper();
    ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    bool OpenZip(const std::string& path);
    void CloseZip();

    // The stored name of the archive's first entry (a folder entry when the archive starts
    // with one), with '\' kept as stored.
    bool FirstEntryName(std::string& name);

    // A relative entry name ("a/b") that must not be written.
    using RefusedName = std::function<bool(const std::string& relative)>;

    // Writes every entry beneath the folder (made when missing), keeping the entries' folders,
    // or nothing at all. The archive is refused before anything is written when it is not sound
    // (see Survey): an entry whose name would leave the folder, holds a NUL or a step named as
    // one of our temporaries, is refused by name, is a symlink or other special file, is
    // encrypted or uses a method other than stored or deflate. A folder entry naming the folder
    // itself ("./") is the folder. Every file is then inflated out of sight (in a new folder
    // built under a temporary name, or under a temporary name in its own folder), and the
    // entries are put in place only when each has given exactly its declared size and CRC, all
    // of them or none: the folder is then as it was (see StagedUnpack).
    bool UnzipTo(const std::string& folder, const RefusedName& refused = {});

    // After a successful UnzipTo: the file written for the archive's first entry, relative to
    // the folder ("a/b"); empty when the first entry is a folder.
    const std::string& FirstFileWritten() const { return m_firstFileWritten; }

private:
    struct Entry;
    // Before anything is written, every entry's directory record and local header are read
    // once, and the archive passes the checks of ArchiveChecks.h and the per-entry ones above.
    bool Survey(const std::string& folder, const RefusedName& refused, std::vector<Entry>& entries);
    bool ReadEntry(Entry& entry);
    std::time_t CachedLocalTime(unsigned long dosDate, const tm_unz_s& stored);
    bool ReadDataStart(Entry& entry);
    bool Stage(const std::vector<Entry>& entries, StagedUnpack& unpack);
    bool InflateTo(const Entry& entry, int file);

    std::unique_ptr<MappedArchive> m_archive;
    void* m_zip = nullptr;
    std::string m_firstFileWritten;
    // Reused across entries and archives: the directory's name and extra fields, and the inflater.
    std::vector<char> m_nameBuffer;
    std::vector<char> m_extraBuffer;
    std::unique_ptr<EntryInflater> m_inflater;
    // Stored date and time (DOS form) -> local time, for one archive.
    std::unordered_map<unsigned long, std::time_t> m_localTimes;
};
