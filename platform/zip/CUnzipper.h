#pragma once

#include <functional>
#include <string>

class TargetFolder;

// Unpacks a zip archive into a folder. Paths and entry names are UTF-8; entry names stored
// without the UTF-8 flag are read as Windows-1252, as Windows zip tools write them.
class CUnzipper {
public:
    CUnzipper() = default;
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

    // Writes every entry beneath the folder (made when missing), keeping the entries' folders.
    // Nothing is written from an archive that is not sound (see IsSound). An entry that would
    // leave the folder, is refused by name, is a symlink or other special file, is encrypted,
    // gives more than its declared size or fails its CRC is not written; the others are, and the
    // result is then false.
    bool UnzipTo(const std::string& folder, const RefusedName& refused = {});

private:
    struct Entry;
    // Before anything is written, the checks of ArchiveChecks.h on the whole directory.
    bool IsSound(const std::string& folder);
    bool ReadExtent(const Entry& entry, struct ByteExtent& extent);
    bool ReadEntry(Entry& entry);
    bool WriteEntry(const Entry& entry, const TargetFolder& target, const RefusedName& refused);
    bool WriteFile(const Entry& entry, const std::string& relative, const TargetFolder& target);

    void* m_zip = nullptr;
};
