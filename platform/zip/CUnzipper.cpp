/*
 * Unpacks a zip archive into a folder in two passes, so that a refused entry stops the job before
 * anything is staged. The survey walks the directory through minizip, checks each entry and notes
 * where its data lies. Staging then inflates those bytes straight from the mapped archive into a
 * staged unpack, and placing it is the last step. An archive has to be opened first, and the
 * mapping must last as long as the minizip handle that reads through it.
 */
#include "CUnzipper.h"

#include "ArchiveChecks.h"
#include "Cp1252.h"
#include "EntryInflater.h"
#include "MappedArchive.h"
#include "SafeRelative.h"
#include "StagedFile.h"
#include "StagedUnpack.h"
#include "TargetFolder.h"

#include <minizip/unzip.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace {
constexpr unsigned long kUtf8NameFlag = 1u << 11;
constexpr unsigned long kEncryptedFlag = 1u << 0;
constexpr unsigned kMadeByUnix = 3;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;
constexpr uint64_t kFeedSize = 256 * 1024;
constexpr uint64_t kLocalHeaderSize = 30;
// Zip stores name and extra field lengths in 16 bits, so buffers of this size hold the longest.
constexpr size_t kLargestField = 65535;

std::time_t LocalTimeOf(const tm_unz& stored)
{
    std::tm local{};
    local.tm_sec = static_cast<int>(stored.tm_sec);
    local.tm_min = static_cast<int>(stored.tm_min);
    local.tm_hour = static_cast<int>(stored.tm_hour);
    local.tm_mday = static_cast<int>(stored.tm_mday);
    local.tm_mon = static_cast<int>(stored.tm_mon);
    // minizip gives the full year while tm counts from 1900, so 2024 becomes 124; months count
    // from 0 in both.
    local.tm_year = static_cast<int>(stored.tm_year) - 1900;
    // Lets mktime work out whether daylight saving applied, which the zip time doesn't say.
    local.tm_isdst = -1;
    return std::mktime(&local);
}
}

// One directory entry, filled in stages: ReadEntry takes the directory's fields, ReadDataStart the
// data's place, and Survey the checked relative path that staging uses.
struct CUnzipper::Entry {
    std::string name;
    std::string relative;
    std::string centralExtra;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc = 0;
    int method = 0;
    // Length in the archive's own bytes; converting the name to UTF-8 can change its length, which
    // would spoil the header size.
    size_t storedNameSize = 0;
    uint64_t dataStart = 0;
    ByteExtent extent;  // local header through data
    bool isFolder = false;
    bool isSpecial = false;  // symlink, device, fifo: never written
    bool encrypted = false;
    mode_t mode = kFileMode;
    std::time_t mtime = 0;
};

CUnzipper::CUnzipper()
    : m_archive(std::make_unique<MappedArchive>()), m_nameBuffer(kLargestField + 1), m_extraBuffer(kLargestField),
      m_inflater(std::make_unique<EntryInflater>())
{
}

CUnzipper::~CUnzipper()
{
    CloseZip();
}

// Drops an archive opened earlier, and on failure leaves neither a handle nor a mapping behind.
bool CUnzipper::OpenZip(const std::string& path)
{
    CloseZip();
    if (!m_archive->Map(path))
        return false;
    zlib_filefunc64_def functions = m_archive->Functions();
    m_zip = unzOpen2_64(path.c_str(), &functions);
    if (!m_zip)
        CloseZip();
    return m_zip != nullptr;
}

void CUnzipper::CloseZip()
{
    // The handle goes before the mapping it reads from. Calling this with nothing open is fine, as
    // OpenZip and the destructor do.
    if (m_zip)
        unzClose(m_zip);
    m_zip = nullptr;
    m_archive->Unmap();
}

// Moves minizip's current entry to the first. The name is as stored, converted to UTF-8 but not
// checked as a path, and is left untouched on failure.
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
    if (unzGetCurrentFileInfo64(m_zip, &info, m_nameBuffer.data(), m_nameBuffer.size() - 1, m_extraBuffer.data(),
                                m_extraBuffer.size(), nullptr, 0) != UNZ_OK)
        return false;
    // The length comes from the directory, not from a terminator, so a NUL inside the name stays
    // part of what is checked later.
    const std::string_view stored(m_nameBuffer.data(), std::min<size_t>(info.size_filename, m_nameBuffer.size() - 1));
    entry.storedNameSize = info.size_filename;
    entry.centralExtra.assign(m_extraBuffer.data(), std::min<size_t>(info.size_file_extra, m_extraBuffer.size()));
    entry.compressedSize = info.compressed_size;
    entry.uncompressedSize = info.uncompressed_size;
    entry.crc = static_cast<uint32_t>(info.crc);
    entry.method = static_cast<int>(info.compression_method);
    entry.name = (info.flag & kUtf8NameFlag) ? std::string(stored) : Cp1252ToUtf8(stored);
    entry.isFolder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
    entry.encrypted = info.flag & kEncryptedFlag;
    entry.mtime = CachedLocalTime(info.dosDate, info.tmu_date);

    entry.mode = entry.isFolder ? kFolderMode : kFileMode;
    // The high byte of the version names the system that made the entry, 0x0314 giving 3; for Unix
    // the upper half of the external attributes holds the file mode.
    if ((info.version >> 8) == kMadeByUnix) {
        const mode_t unixMode = static_cast<mode_t>(info.external_fa >> 16);
        const mode_t type = unixMode & S_IFMT;
        entry.isFolder = entry.isFolder || type == S_IFDIR;
        // A mode without type bits counts as an ordinary file.
        entry.isSpecial = type != 0 && type != S_IFREG && type != S_IFDIR;
        // Empty permissions keep the default. The mask drops write access for group and others
        // along with the setuid bits, so 0777 becomes 0755 and 0666 becomes 0644.
        if (unixMode & 0777)
            entry.mode = unixMode & 0755;
        if (entry.isFolder)
            entry.mode |= 0700;  // we must still be able to write into it
    }
    return true;
}

// The C library looks at the time zone file at every conversion; an archive's entries mostly
// share a few stored times.
std::time_t CUnzipper::CachedLocalTime(unsigned long dosDate, const tm_unz& stored)
{
    // The packed DOS date is a sufficient key, as minizip derives the broken-down time from it.
    const auto known = m_localTimes.find(dosDate);
    if (known != m_localTimes.end())
        return known->second;
    const std::time_t local = LocalTimeOf(stored);
    m_localTimes.emplace(dosDate, local);
    return local;
}

bool CUnzipper::UnzipTo(const std::string& folder, const RefusedName& refused)
{
    // Cleared up front, so a failed unpack leaves no name from an earlier one.
    m_firstFileWritten.clear();
    m_localTimes.clear();
    TargetFolder target;
    std::vector<Entry> entries;
    if (!m_zip || !m_archive->Data() || !target.Open(folder) || !Survey(folder, refused, entries))
        return false;
    StagedUnpack unpack(target);
    if (!Stage(entries, unpack) || !unpack.Place())
        return false;
    // Looks at the first entry alone: if that is a folder the name stays empty, even when files
    // follow.
    if (!entries.empty() && !entries.front().isFolder)
        m_firstFileWritten = entries.front().relative;
    return true;
}

bool CUnzipper::Survey(const std::string& folder, const RefusedName& refused, std::vector<Entry>& entries)
{
    unz_global_info64 global{};
    // The count is bounded before it sizes the reservation below.
    if (unzGetGlobalInfo64(m_zip, &global) != UNZ_OK || HasTooManyEntries(global.number_entry))
        return false;
    entries.reserve(global.number_entry);
    std::vector<ByteExtent> extents;
    uint64_t declaredTotal = 0;
    int status = unzGoToFirstFile(m_zip);
    for (; status == UNZ_OK; status = unzGoToNextFile(m_zip)) {
        Entry& entry = entries.emplace_back();
        if (!ReadEntry(entry) || CarriesZip64Sizes(entry.compressedSize, entry.uncompressedSize, entry.centralExtra))
            return false;
        std::optional<std::string> relative = safeRelative(entry.name);
        // A folder entry that stands for the target itself is kept with an empty relative path.
        if (!relative && entry.isFolder && NamesTheFolderItself(entry.name))
            relative = std::string();
        // ReadDataStart comes last because it opens the entry; encrypted entries and unsupported
        // methods are turned away before that.
        if (!relative || NamesATemporary(*relative) || (refused && refused(*relative)) || entry.isSpecial ||
            entry.encrypted || !EntryInflater::Inflates(entry.method) || !ReadDataStart(entry))
            return false;
        entry.relative = *relative;
        extents.push_back(entry.extent);
        // Each size is below 0xFFFFFFFF after the ZIP64 check and the entries are capped at 10000,
        // so the sum can't overflow.
        declaredTotal += entry.uncompressedSize;
    }
    // A walk that stops for another reason than the end of the list is a failure, not a shorter
    // archive.
    return status == UNZ_END_OF_LIST_OF_FILE && !ExtentsOverlap(std::move(extents)) &&
           !LeavesTooLittleRoom(declaredTotal, folder);
}

// The data's place comes from the entry's local header, which only opening the entry reads; the
// header itself lies just before it.
bool CUnzipper::ReadDataStart(Entry& entry)
{
    int method = 0;
    int level = 0;
    // The final 1 opens the entry raw, without setting up minizip's own decompression.
    if (unzOpenCurrentFile2(m_zip, &method, &level, 1) != UNZ_OK)
        return false;
    const uint64_t dataStart = unzGetCurrentFileZStreamPos64(m_zip);
    const int localExtra = unzGetLocalExtrafield(m_zip, nullptr, 0);
    unzCloseCurrentFile(m_zip);
    // With a 10-byte name and 28 bytes of local extra field the header takes 68 bytes, so data at
    // 1068 gives an extent starting at 1000.
    const uint64_t headerSize = kLocalHeaderSize + entry.storedNameSize + static_cast<uint64_t>(std::max(localExtra, 0));
    if (localExtra < 0 || dataStart < headerSize)
        return false;
    entry.dataStart = dataStart;
    entry.extent = {dataStart - headerSize, dataStart + entry.compressedSize};
    return true;
}

// Works in archive order and stops at the first failure. Each file is finished with its stored
// time before the next is added; folders get a mode but no time.
bool CUnzipper::Stage(const std::vector<Entry>& entries, StagedUnpack& unpack)
{
    for (const Entry& entry : entries) {
        if (entry.isFolder) {
            if (!unpack.AddFolder(entry.relative, entry.mode))
                return false;
            continue;
        }
        const int file = unpack.AddFile(entry.relative, entry.mode);
        if (file < 0 || !InflateTo(entry, file) || !unpack.FinishFile(entry.mtime))
            return false;
    }
    return true;
}

// The entry's stored bytes are taken raw from where the survey found them and inflated here, so
// that it can never give more than its declared size.
bool CUnzipper::InflateTo(const Entry& entry, int file)
{
    // Written as a subtraction so that large values can't wrap: in 1000 bytes, data at 900 leaves
    // room for 100.
    if (entry.dataStart > m_archive->Size() || entry.compressedSize > m_archive->Size() - entry.dataStart)
        return false;
    const char* stored = m_archive->Data() + entry.dataStart;
    // The one inflater serves all entries, so it is started anew with this entry's method, size
    // and checksum.
    m_inflater->Start(entry.method, entry.uncompressedSize, entry.crc);
    const auto write = [file](const char* data, size_t size) { return StagedFile::WriteAll(file, data, size); };
    // Feeds at most 256 KiB at a time: 600 KiB goes as 256, 256 and 88. An entry without stored
    // bytes skips the loop and is judged by IsWhole alone.
    for (uint64_t done = 0; done < entry.compressedSize;) {
        const size_t size = static_cast<size_t>(std::min(kFeedSize, entry.compressedSize - done));
        if (!m_inflater->Feed(stored + done, size, write))
            return false;
        done += size;
    }
    return m_inflater->IsWhole();
}
