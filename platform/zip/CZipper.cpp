/*
 * Zips a single regular file into a new archive in the same folder. ZipFile opens the path and
 * passes the descriptor to ZipOpenFile, which creates the archive under a temporary name and lets
 * WriteArchive drive minizip over it. CopyInto then streams the source through the open entry.
 * From there on both files are reached by descriptor, and the paths serve only to name things.
 */
#include "CZipper.h"

#include "Cp1252.h"
#include "StagedFile.h"
#include "UniqueFd.h"

#include <minizip/zip.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr size_t kReadBuffer = 256 * 1024;

// minizip would open the archive by its name; it writes through the handle made for it instead,
// so nothing that takes the name meanwhile is written into.
voidpf ZCALLBACK WriteThroughHandle(voidpf opaque, const void*, int)
{
    // minizip closes the stream it is given, and fclose closes the descriptor beneath. A duplicate
    // goes into the stream so that the caller's descriptor stays open and has one owner.
    const int fd = dup(*static_cast<const int*>(opaque));
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "dir/Milk.dat" gives "dir"; a bare "Milk.dat" gives ".", so the result can be opened as a
    // folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BareNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

zip_fileinfo FileInfoOf(std::time_t mtime)
{
    std::tm local{};
    localtime_r(&mtime, &local);
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // struct tm counts years from 1900 while minizip is given the full year, so 124 becomes 2024.
    // The month stays counted from 0 in both.
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

bool CopyInto(zipFile zip, int sourceFd)
{
    std::vector<char> buffer(kReadBuffer);
    for (;;) {
        // Reading starts at the descriptor's current offset, so a caller that has already read
        // from it must rewind first.
        const ssize_t n = read(sourceFd, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0 || zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK)
            return false;
    }
}

bool WriteArchive(const std::string& archivePath, int archiveFd, const std::string& entryName, int sourceFd, const struct stat& source)
{
    zlib_filefunc64_def io{};
    fill_fopen64_filefunc(&io);
    io.zopen64_file = WriteThroughHandle;
    io.opaque = &archiveFd;
    zipFile zip = zipOpen2_64(archivePath.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    if (!zip)
        return false;
    const zip_fileinfo info = FileInfoOf(source.st_mtime);
    // Sizes from 0xffffffff up do not fit the 32-bit fields of a plain entry, so the zip64 form
    // has to be chosen before the first byte is written.
    const int zip64 = source.st_size >= 0xffffffffLL ? 1 : 0;
    bool ok = zipOpenNewFileInZip64(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64) == ZIP_OK;
    ok = ok && CopyInto(zip, sourceFd);
    // Both closes come before "&& ok" so that they run after an earlier failure too: zipClose
    // releases the handle and closes the stream. Their own results count as well, since the last
    // data and the directory are written there.
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}
}

std::string ZipNameOf(std::string_view name)
{
    const size_t separator = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // In "dir.v1/MILK" the last dot is at 5 and the separator at 6, so the dot belongs to the
    // folder and the result is "dir.v1/MILK.zip".
    const bool hasExtension = dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);
    return std::string(hasExtension ? name.substr(0, dot) : name) + ".zip";
}

bool CZipper::ZipFile(const std::string& path, std::string& archivePath)
{
    const UniqueFd source(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return source.Valid() && ZipOpenFile(source.Get(), path, archivePath);
}

bool CZipper::ZipOpenFile(int sourceFd, const std::string& path, std::string& archivePath)
{
    struct stat st {};
    if (fstat(sourceFd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    // Under a name of our own, never renamed onto another: a user's file beside the milk file
    // (its own "<name>.zip", or the milk file itself) is never replaced.
    const std::string folder = FolderOf(path);
    const UniqueFd folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string archiveName;
    const UniqueFd archive = folderFd.Valid() ? StagedFile::CreateTemporary(folderFd.Get(), archiveName) : UniqueFd();
    if (!archive.Valid())
        return false;
    archivePath = folder + "/" + archiveName;
    const bool ok = WriteArchive(archivePath, archive.Get(), Utf8ToCp1252(BareNameOf(path)), sourceFd, st);
    // Removed through the folder descriptor it was created with, so a folder renamed meanwhile
    // does not matter.
    if (!ok)
        unlinkat(folderFd.Get(), archiveName.c_str(), 0);
    return ok;
}
