#include "RunnableProgram.h"

#include "UniqueFd.h"

#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace {
// How many scripts in a row the system follows, each run by the next, before an ELF program.
constexpr int kMaxScriptsInARow = 5;
// What the system reads of a script to find its interpreter.
constexpr size_t kScriptHeadSize = 256;

template <typename T>
bool ReadAt(int fd, uint64_t offset, uint64_t fileSize, T& value)
{
    if (offset > fileSize || fileSize - offset < sizeof(T))
        return false;
    return pread(fd, &value, sizeof(T), static_cast<off_t>(offset)) == static_cast<ssize_t>(sizeof(T));
}

std::optional<uint64_t> RegularFileSize(int fd)
{
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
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

bool ReadSegment(int fd, uint64_t fileSize, const ElfW(Ehdr)& header, unsigned index, ElfW(Phdr)& segment)
{
    return ReadAt(fd, header.e_phoff + uint64_t(index) * sizeof(ElfW(Phdr)), fileSize, segment);
}

// A cut copy still has its header; what the loader maps from further on is missing.
bool WholeElf(int fd, uint64_t fileSize, const ElfW(Ehdr)& header)
{
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment {};
        if (!ReadSegment(fd, fileSize, header, i, segment))
            return false;
        const bool mapped = segment.p_type == PT_LOAD || segment.p_type == PT_INTERP;
        if (mapped && (segment.p_offset > fileSize || fileSize - segment.p_offset < segment.p_filesz))
            return false;
    }
    return true;
}

bool WholeElfOfOwnKind(int fd, uint64_t fileSize, ElfW(Ehdr)& header)
{
    return ReadAt(fd, 0, fileSize, header) && SameKindAsOwn(header) && WholeElf(fd, fileSize, header);
}

// The program interpreter a whole ELF file names: empty when it names none, nothing when the
// name is not one the system takes (empty, too long, not ended by a NUL).
std::optional<std::string> ElfInterpreter(int fd, uint64_t fileSize, const ElfW(Ehdr)& header)
{
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment {};
        if (!ReadSegment(fd, fileSize, header, i, segment))
            return std::nullopt;
        if (segment.p_type != PT_INTERP)
            continue;
        std::array<char, PATH_MAX> name {};
        if (segment.p_filesz < 2 || segment.p_filesz > name.size() ||
            pread(fd, name.data(), segment.p_filesz, static_cast<off_t>(segment.p_offset)) !=
                static_cast<ssize_t>(segment.p_filesz) ||
            name[segment.p_filesz - 1] != '\0')
            return std::nullopt;
        return std::string(name.data());
    }
    return std::string();
}

// The interpreter a "#!" line names, read as the system reads it: blanks before the name go, the
// name ends at a blank, a NUL or the line's end (so a CR before LF belongs to it).
std::optional<std::string> ScriptInterpreter(int fd)
{
    // Zero-filled past the file's end, as the system's buffer is.
    std::array<char, kScriptHeadSize> head {};
    if (pread(fd, head.data(), head.size(), 0) < 2)
        return std::nullopt;
    const std::string_view text(head.data(), head.size());
    const size_t lineEnd = text.find('\n');
    // Without a line end the name must end before the last byte read; else it may be cut.
    const std::string_view line = text.substr(0, lineEnd == std::string_view::npos ? text.size() - 1 : lineEnd);
    const size_t start = line.find_first_not_of(" \t", 2);
    if (start == std::string_view::npos)
        return std::nullopt;
    const size_t end = line.find_first_of(std::string_view(" \t\0", 3), start);
    if (end == std::string_view::npos && lineEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = line.substr(start, end - start);
    if (name.empty())
        return std::nullopt;
    return std::string(name);
}

// An interpreter's file as the system opens it to start it: links followed, a name without a
// folder in the working folder, only when marked runnable.
UniqueFd OpenInterpreter(int folderFd, const std::string& name)
{
    if (faccessat(folderFd, name.c_str(), X_OK, 0) != 0)
        return UniqueFd();
    return UniqueFd(openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

// An ELF program's interpreter is mapped as it is: an ELF file of this machine, never a script.
bool LoaderRuns(int folderFd, const std::string& name)
{
    const UniqueFd file = OpenInterpreter(folderFd, name);
    const std::optional<uint64_t> size = RegularFileSize(file.Get());
    ElfW(Ehdr) header {};
    return size && WholeElfOfOwnKind(file.Get(), *size, header);
}

bool Runs(int fd, int folderFd, int scriptsLeft)
{
    const std::optional<uint64_t> size = RegularFileSize(fd);
    char start[2] = {};
    if (!size || !ReadAt(fd, 0, *size, start))
        return false;
    if (start[0] == '#' && start[1] == '!') {
        const std::optional<std::string> interpreter = ScriptInterpreter(fd);
        if (!interpreter || scriptsLeft == 0)
            return false;
        const UniqueFd file = OpenInterpreter(folderFd, *interpreter);
        return file.Valid() && Runs(file.Get(), folderFd, scriptsLeft - 1);
    }
    ElfW(Ehdr) header {};
    if (!WholeElfOfOwnKind(fd, *size, header))
        return false;
    const std::optional<std::string> loader = ElfInterpreter(fd, *size, header);
    return loader && (loader->empty() || LoaderRuns(folderFd, *loader));
}
}

bool CanRunHere(const std::string& fsPath, const std::string& workingFolder)
{
    const UniqueFd folder(open(workingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const UniqueFd file(open(fsPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return folder.Valid() && file.Valid() && Runs(file.Get(), folder.Get(), kMaxScriptsInARow);
}
