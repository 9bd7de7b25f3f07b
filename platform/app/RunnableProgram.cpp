#include "RunnableProgram.h"

#include "UniqueFd.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace {
template <typename T>
bool ReadAt(int fd, uint64_t offset, uint64_t fileSize, T& value)
{
    if (offset > fileSize || fileSize - offset < sizeof(T))
        return false;
    return pread(fd, &value, sizeof(T), static_cast<off_t>(offset)) == static_cast<ssize_t>(sizeof(T));
}

// The ELF header of the program running now: what a program must match to run beside it.
const std::optional<ElfW(Ehdr)>& OwnHeader()
{
    static const std::optional<ElfW(Ehdr)> s_header = []() -> std::optional<ElfW(Ehdr)> {
        UniqueFd self(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
        ElfW(Ehdr) header {};
        if (self.Get() < 0 || pread(self.Get(), &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
            return std::nullopt;
        return header;
    }();
    return s_header;
}

bool SameKindAsOwn(const ElfW(Ehdr)& header)
{
    const std::optional<ElfW(Ehdr)>& own = OwnHeader();
    return own && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0
           && header.e_ident[EI_CLASS] == own->e_ident[EI_CLASS] && header.e_ident[EI_DATA] == own->e_ident[EI_DATA]
           && header.e_machine == own->e_machine && (header.e_type == ET_EXEC || header.e_type == ET_DYN);
}

// A cut copy still has its header; what the loader maps from further on is missing.
bool WholeElf(int fd, uint64_t fileSize, const ElfW(Ehdr)& header)
{
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment {};
        if (!ReadAt(fd, header.e_phoff + uint64_t(i) * sizeof(ElfW(Phdr)), fileSize, segment))
            return false;
        const bool mapped = segment.p_type == PT_LOAD || segment.p_type == PT_INTERP;
        if (mapped && (segment.p_offset > fileSize || fileSize - segment.p_offset < segment.p_filesz))
            return false;
    }
    return true;
}
}

bool CanRunHere(const std::string& fsPath)
{
    UniqueFd file(open(fsPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    char start[2] = {};
    if (!ReadAt(file.Get(), 0, size, start))
        return false;
    if (start[0] == '#' && start[1] == '!')
        return true;
    ElfW(Ehdr) header {};
    return ReadAt(file.Get(), 0, size, header) && SameKindAsOwn(header) && WholeElf(file.Get(), size, header);
}
