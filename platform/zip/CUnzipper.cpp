#include "CUnzipper.h"

#include "Cp1252.h"
#include "SafeRelative.h"
#include "StagedFile.h"
#include "TargetFolder.h"

#include <minizip/unzip.h>

#include <sys/stat.h>

#include <ctime>
#include <vector>

namespace {
constexpr unsigned long kUtf8NameFlag = 1u << 11;
constexpr unsigned long kEncryptedFlag = 1u << 0;
constexpr unsigned kMadeByUnix = 3;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;
constexpr size_t kReadBuffer = 256 * 1024;

std::time_t LocalTimeOf(const tm_unz& stored)
{
    std::tm local{};
    local.tm_sec = static_cast<int>(stored.tm_sec);
    local.tm_min = static_cast<int>(stored.tm_min);
    local.tm_hour = static_cast<int>(stored.tm_hour);
    local.tm_mday = static_cast<int>(stored.tm_mday);
    local.tm_mon = static_cast<int>(stored.tm_mon);
    local.tm_year = static_cast<int>(stored.tm_year) - 1900;
    local.tm_isdst = -1;
    return std::mktime(&local);
}
}

struct CUnzipper::Entry {
    std::string name;
    bool isFolder = false;
    bool isSpecial = false;  // symlink, device, fifo: never written
    bool encrypted = false;
    mode_t mode = kFileMode;
    std::time_t mtime = 0;
};

CUnzipper::~CUnzipper()
{
    CloseZip();
}

bool CUnzipper::OpenZip(const std::string& path)
{
    CloseZip();
    m_zip = unzOpen64(path.c_str());
    return m_zip != nullptr;
}

void CUnzipper::CloseZip()
{
    if (m_zip)
        unzClose(m_zip);
    m_zip = nullptr;
}

bool CUnzipper::FirstEntryName(std::string& name)
{
    Entry entry;
    if (!m_zip || unzGoToFirstFile(m_zip) != UNZ_OK || !ReadEntry(entry))
        return false;
    name = entry.name;
    return true;
}

bool CUnzipper::ReadEntry(Entry& entry)
{
    unz_file_info64 info{};
    std::vector<char> rawName(65536);
    if (unzGetCurrentFileInfo64(m_zip, &info, rawName.data(), rawName.size() - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    const std::string_view stored(rawName.data(), std::min<size_t>(info.size_filename, rawName.size() - 1));
    entry.name = (info.flag & kUtf8NameFlag) ? std::string(stored) : Cp1252ToUtf8(stored);
    entry.isFolder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
    entry.encrypted = info.flag & kEncryptedFlag;
    entry.mtime = LocalTimeOf(info.tmu_date);

    entry.mode = entry.isFolder ? kFolderMode : kFileMode;
    if ((info.version >> 8) == kMadeByUnix) {
        const mode_t unixMode = static_cast<mode_t>(info.external_fa >> 16);
        const mode_t type = unixMode & S_IFMT;
        entry.isFolder = entry.isFolder || type == S_IFDIR;
        entry.isSpecial = type != 0 && type != S_IFREG && type != S_IFDIR;
        if (unixMode & 0777)
            entry.mode = unixMode & 0755;
        if (entry.isFolder)
            entry.mode |= 0700;  // we must still be able to write into it
    }
    return true;
}

bool CUnzipper::UnzipTo(const std::string& folder)
{
    TargetFolder target;
    if (!m_zip || !target.Open(folder))
        return false;
    bool allWritten = true;
    for (int status = unzGoToFirstFile(m_zip); status == UNZ_OK; status = unzGoToNextFile(m_zip)) {
        Entry entry;
        if (!ReadEntry(entry) || !WriteEntry(entry, target))
            allWritten = false;
    }
    return allWritten;
}

bool CUnzipper::WriteEntry(const Entry& entry, const TargetFolder& target)
{
    const std::optional<std::string> relative = safeRelative(entry.name);
    if (!relative || entry.isSpecial || entry.encrypted)
        return false;
    if (entry.isFolder)
        return target.Folder(*relative, entry.mode).Valid();
    return WriteFile(entry, *relative, target);
}

bool CUnzipper::WriteFile(const Entry& entry, const std::string& relative, const TargetFolder& target)
{
    std::string leaf;
    const UniqueFd parent = target.ParentOf(relative, kFolderMode, leaf);
    if (!parent.Valid())
        return false;
    StagedFile file(parent.Get(), leaf);
    if (!file.IsOpen() || unzOpenCurrentFile(m_zip) != UNZ_OK)
        return false;

    std::vector<char> buffer(kReadBuffer);
    int n = 0;
    bool written = true;
    while (written && (n = unzReadCurrentFile(m_zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        written = file.Write(buffer.data(), static_cast<size_t>(n));
    // The CRC is checked when the entry is closed after its last byte.
    const bool intact = unzCloseCurrentFile(m_zip) == UNZ_OK && n == 0;
    return written && intact && file.Commit(entry.mode, entry.mtime);
}
