#pragma once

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

    // Writes every entry beneath the folder (made when missing), keeping the entries' folders.
    // An entry that would leave the folder, is a symlink or other special file, is encrypted,
    // or fails its CRC is not written; the others are, and the result is then false.
    bool UnzipTo(const std::string& folder);

private:
    struct Entry;
    bool ReadEntry(Entry& entry);
    bool WriteEntry(const Entry& entry, const TargetFolder& target);
    bool WriteFile(const Entry& entry, const std::string& relative, const TargetFolder& target);

    void* m_zip = nullptr;
};
