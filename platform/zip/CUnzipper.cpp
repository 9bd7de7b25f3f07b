#include "CUnzipper.h"

#include "ArchiveChecks.h"
#include "Cp1252.h"
#include "EntryInflater.h"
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
constexpr uint64_t kLocalHeaderSize = 30;
constexpr size_t kLargestField = 65535;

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
    std::string centralExtra;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc = 0;
    size_t storedNameSize = 0;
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
    std::vector<char> rawName(kLargestField + 1);
    std::vector<char> extra(kLargestField);
    if (unzGetCurrentFileInfo64(m_zip, &info, rawName.data(), rawName.size() - 1, extra.data(), extra.size(), nullptr,
                                0) != UNZ_OK)
        return false;
    const std::string_view stored(rawName.data(), std::min<size_t>(info.size_filename, rawName.size() - 1));
    entry.storedNameSize = info.size_filename;
    entry.centralExtra.assign(extra.data(), std::min<size_t>(info.size_file_extra, extra.size()));
    entry.compressedSize = info.compressed_size;
    entry.uncompressedSize = info.uncompressed_size;
    entry.crc = static_cast<uint32_t>(info.crc);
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

bool CUnzipper::UnzipTo(const std::string& folder, const RefusedName& refused)
{
    TargetFolder target;
    if (!m_zip || !target.Open(folder) || !IsSound(folder))
        return false;
    bool allWritten = true;
    for (int status = unzGoToFirstFile(m_zip); status == UNZ_OK; status = unzGoToNextFile(m_zip)) {
        Entry entry;
        if (!ReadEntry(entry) || !WriteEntry(entry, target, refused))
            allWritten = false;
    }
    return allWritten;
}

bool CUnzipper::IsSound(const std::string& folder)
{
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(m_zip, &global) != UNZ_OK || HasTooManyEntries(global.number_entry))
        return false;
    std::vector<ByteExtent> extents;
    uint64_t declaredTotal = 0;
    for (int status = unzGoToFirstFile(m_zip); status == UNZ_OK; status = unzGoToNextFile(m_zip)) {
        Entry entry;
        ByteExtent extent;
        if (!ReadEntry(entry) || CarriesZip64Sizes(entry.compressedSize, entry.uncompressedSize, entry.centralExtra) ||
            !ReadExtent(entry, extent))
            return false;
        extents.push_back(extent);
        declaredTotal += entry.uncompressedSize;
    }
    return !ExtentsOverlap(std::move(extents)) && !LeavesTooLittleRoom(declaredTotal, folder);
}

// The data's place comes from the entry's local header, which only opening the entry reads; the
// header itself lies just before it.
bool CUnzipper::ReadExtent(const Entry& entry, ByteExtent& extent)
{
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(m_zip, &method, &level, 1) != UNZ_OK)
        return false;
    const uint64_t dataStart = unzGetCurrentFileZStreamPos64(m_zip);
    const int localExtra = unzGetLocalExtrafield(m_zip, nullptr, 0);
    unzCloseCurrentFile(m_zip);
    const uint64_t headerSize = kLocalHeaderSize + entry.storedNameSize + static_cast<uint64_t>(std::max(localExtra, 0));
    if (localExtra < 0 || dataStart < headerSize)
        return false;
    extent = {dataStart - headerSize, dataStart + entry.compressedSize};
    return true;
}

bool CUnzipper::WriteEntry(const Entry& entry, const TargetFolder& target, const RefusedName& refused)
{
    const std::optional<std::string> relative = safeRelative(entry.name);
    if (!relative || (refused && refused(*relative)) || entry.isSpecial || entry.encrypted)
        return false;
    if (entry.isFolder)
        return target.Folder(*relative, entry.mode).Valid();
    return WriteFile(entry, *relative, target);
}

// The entry is read raw and inflated here, so that it can never give more than its declared size.
bool CUnzipper::WriteFile(const Entry& entry, const std::string& relative, const TargetFolder& target)
{
    std::string leaf;
    const UniqueFd parent = target.ParentOf(relative, kFolderMode, leaf);
    if (!parent.Valid())
        return false;
    StagedFile file(parent.Get(), leaf);
    int method = 0;
    int level = 0;
    if (!file.IsOpen() || unzOpenCurrentFile2(m_zip, &method, &level, 1) != UNZ_OK)
        return false;

    EntryInflater inflater(method, entry.uncompressedSize, entry.crc);
    const auto write = [&file](const char* data, size_t size) { return file.Write(data, size); };
    std::vector<char> buffer(kReadBuffer);
    int n = 0;
    bool fed = true;
    while (fed && (n = unzReadCurrentFile(m_zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        fed = inflater.Feed(buffer.data(), static_cast<size_t>(n), write);
    const bool closed = unzCloseCurrentFile(m_zip) == UNZ_OK;
    return fed && n == 0 && closed && inflater.IsWhole() && file.Commit(entry.mode, entry.mtime);
}
