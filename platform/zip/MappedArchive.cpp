/*
 * Maps an archive file and serves it to minizip through a table of callbacks. Each table carries
 * this object as its opaque pointer, so Open, Read, Tell and Seek work on the one m_position held
 * here. Map comes first, and the mapping must last as long as the reader using it.
 */
#include "MappedArchive.h"

#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

MappedArchive::~MappedArchive()
{
    Unmap();
}

bool MappedArchive::Map(const std::string& path)
{
    // The earlier mapping goes first, so a failed Map leaves nothing mapped.
    Unmap();
    // The descriptor closes on return; the mapping does not need it.
    const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!file.Valid() || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Get(), 0);
    if (data == MAP_FAILED)
        return false;
    m_data = static_cast<const char*>(data);
    m_size = static_cast<uint64_t>(st.st_size);
    m_position = 0;
    return true;
}

void MappedArchive::Unmap()
{
    if (m_data)
        munmap(const_cast<char*>(m_data), static_cast<size_t>(m_size));
    m_data = nullptr;
    m_size = 0;
}

zlib_filefunc64_def MappedArchive::Functions()
{
    return {Open, Read, Write, Tell, Seek, Close, Error, this};
}

voidpf MappedArchive::Open(voidpf opaque, const void*, int)
{
    auto* archive = static_cast<MappedArchive*>(opaque);
    archive->m_position = 0;
    // The returned pointer only has to be non-null, as the other callbacks ignore the stream; null
    // makes the library's open fail.
    return archive->m_data ? opaque : nullptr;
}

uLong MappedArchive::Read(voidpf opaque, voidpf, void* buffer, uLong size)
{
    auto* archive = static_cast<MappedArchive*>(opaque);
    // Short reads at the end: of 100 bytes, at position 90, a request for 20 gives 10. The inner
    // min keeps the subtraction from wrapping when the position lies past the end.
    const uint64_t count = std::min<uint64_t>(size, archive->m_size - std::min(archive->m_position, archive->m_size));
    std::memcpy(buffer, archive->m_data + archive->m_position, static_cast<size_t>(count));
    archive->m_position += count;
    return static_cast<uLong>(count);
}

uLong MappedArchive::Write(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T MappedArchive::Tell(voidpf opaque, voidpf)
{
    return static_cast<MappedArchive*>(opaque)->m_position;
}

long MappedArchive::Seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    auto* archive = static_cast<MappedArchive*>(opaque);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = archive->m_position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = archive->m_size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    // The position is not checked against the size here; Read does the clamping.
    archive->m_position = base + offset;
    return 0;
}

int MappedArchive::Close(voidpf, voidpf)
{
    // The mapping belongs to the object, so closing the stream leaves it in place until Unmap.
    return 0;
}

int MappedArchive::Error(voidpf, voidpf)
{
    return 0;
}
