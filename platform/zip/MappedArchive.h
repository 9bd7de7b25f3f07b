#pragma once

#include <minizip/ioapi.h>

#include <cstdint>
#include <string>

// An archive file mapped into memory, which the zip library reads through: its directory and
// the entries' local headers are then read without a system call for every few bytes, and the
// entries' data without one per entry. The file is read in whole when mapped, as an unpack reads
// all of it, rather than a page at a time as it is touched.
class MappedArchive {
public:
    MappedArchive() = default;
    ~MappedArchive();
    MappedArchive(const MappedArchive&) = delete;
    MappedArchive& operator=(const MappedArchive&) = delete;

    // Opens and maps the file (an empty one is no archive); false when it cannot be.
    bool Map(const std::string& path);
    void Unmap();

    // The whole file, while mapped.
    const char* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }
    // The file functions for unzOpen2_64, reading this mapping.
    zlib_filefunc64_def Functions();

private:
    static voidpf Open(voidpf opaque, const void* name, int mode);
    static uLong Read(voidpf opaque, voidpf stream, void* buffer, uLong size);
    static uLong Write(voidpf opaque, voidpf stream, const void* buffer, uLong size);
    static ZPOS64_T Tell(voidpf opaque, voidpf stream);
    static long Seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int Close(voidpf opaque, voidpf stream);
    static int Error(voidpf opaque, voidpf stream);

    const char* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};
