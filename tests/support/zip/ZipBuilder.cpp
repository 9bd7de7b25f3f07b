/*
 * Builds zip archives through minizip and can damage them afterwards. WriteZip creates the file,
 * hands the plans one by one to AddEntry, which takes each date and mode from InfoOf, and then
 * closes it. CorruptFirst rewrites a file that is already complete, so it has to run after
 * WriteZip.
 */
#include "ZipBuilder.h"

#include <minizip/zip.h>

#include <fstream>
#include <iterator>
#include <utility>

namespace {
zip_fileinfo InfoOf(const ZipEntryPlan& e)
{
    zip_fileinfo info{};
    info.tmz_date.tm_year = static_cast<uInt>(e.year);
    // tm_mon counts from 0: March, 3 in the plan, is passed as 2.
    info.tmz_date.tm_mon = static_cast<uInt>(e.month - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(e.day);
    info.tmz_date.tm_hour = static_cast<uInt>(e.hour);
    info.tmz_date.tm_min = static_cast<uInt>(e.minute);
    info.tmz_date.tm_sec = static_cast<uInt>(e.second);
    // The mode belongs in the upper 16 bits: 0100644 (0x81A4) becomes 0x81A40000.
    info.external_fa = e.madeByUnix ? static_cast<uLong>(e.unixMode) << 16 : 0;
    return info;
}

bool AddEntry(zipFile zip, const ZipEntryPlan& e)
{
    const zip_fileinfo info = InfoOf(e);
    // The high byte 3 says Unix, which tells readers that the attributes hold a mode.
    const uLong madeBy = e.madeByUnix ? (3u << 8) | 30u : 20u;
    const uLong flags = e.utf8Flag ? (1u << 11) : 0u;
    if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, flags, 0) != ZIP_OK)
        return false;
    const bool written = e.content.empty() ||
        zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size())) == ZIP_OK;
    // The close comes first in the condition, so it runs even after a failed write.
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}
}

ZipEntryPlan UnixEntry(std::string name, std::string content, unsigned unixMode)
{
    ZipEntryPlan entry{std::move(name), std::move(content)};
    entry.madeByUnix = true;
    entry.unixMode = unixMode;
    return entry;
}

bool WriteZip(const std::string& path, const std::vector<ZipEntryPlan>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    // AddEntry stands left of &&, so later entries are still added after one has failed.
    for (const ZipEntryPlan& e : entries)
        ok = AddEntry(zip, e) && ok;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool CorruptFirst(const std::string& path, const std::string& needle)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = bytes.find(needle);
    if (at == std::string::npos)
        return false;
    // One bit changes and the length stays: 'm' (0x6D) becomes 'M' (0x4D).
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}
