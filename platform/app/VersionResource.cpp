/*
 * Finds a version text in the note sections of an ELF file and builds the bytes of such a note.
 * ReadFileVersion loads the whole file, checks its identification bytes and picks the 32-bit or
 * 64-bit header types for FindInSections, which passes note sections to FindVersionNote until one
 * yields a version. MakeVersionNote writes the layout that FindVersionNote reads: three 32-bit
 * words, then owner and text, both NUL-terminated and padded to four bytes.
 */
#include "VersionResource.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {
size_t Align4(size_t n)
{
    // Rounds up to a multiple of four: 9 becomes 12, 8 stays 8.
    return (n + 3) / 4 * 4;
}

template <typename T>
bool ReadAt(std::string_view file, uint64_t offset, T& value)
{
    // The offset is compared first so that the subtraction cannot wrap below zero.
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return true;
}

// Walks the notes of one SHT_NOTE section's bytes.
std::optional<std::string> FindVersionNote(std::string_view notes)
{
    size_t pos = 0;
    while (notes.size() - pos >= 12) {
        uint32_t header[3];
        std::memcpy(header, notes.data() + pos, sizeof(header));
        const size_t nameAt = pos + 12;
        // The stored lengths leave out the padding. An owner of 8 bytes puts the description at 12
        // + 8 = 20.
        const size_t descAt = nameAt + Align4(header[0]);
        if (descAt > notes.size() || notes.size() - descAt < header[1])
            return std::nullopt;
        const std::string_view name = notes.substr(nameAt, header[0]);
        if (header[2] == kFileVersionNoteType && name == std::string_view(kVersionNoteOwner, std::strlen(kVersionNoteOwner) + 1)) {
            const std::string_view desc = notes.substr(descAt, header[1]);
            return std::string(desc.substr(0, desc.find('\0')));
        }
        pos = descAt + Align4(header[1]);
    }
    return std::nullopt;
}

template <typename Ehdr, typename Shdr>
std::optional<std::string> FindInSections(std::string_view file)
{
    Ehdr ehdr;
    // The loop steps by sizeof(Shdr), so a file with another entry size is refused.
    if (!ReadAt(file, 0, ehdr) || ehdr.e_shentsize != sizeof(Shdr))
        return std::nullopt;
    for (unsigned i = 0; i < ehdr.e_shnum; ++i) {
        Shdr shdr;
        if (!ReadAt(file, ehdr.e_shoff + uint64_t(i) * sizeof(Shdr), shdr))
            return std::nullopt;
        if (shdr.sh_type != SHT_NOTE || shdr.sh_offset > file.size() || file.size() - shdr.sh_offset < shdr.sh_size)
            continue;
        if (auto version = FindVersionNote(file.substr(shdr.sh_offset, shdr.sh_size)))
            return version;
    }
    return std::nullopt;
}
}

std::optional<std::string> ReadFileVersion(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string_view file(bytes);
    // The headers are copied without byte swapping, hence the demand for little-endian data.
    if (file.size() < EI_NIDENT || file.substr(0, SELFMAG) != std::string_view(ELFMAG, SELFMAG)
        || file[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    if (file[EI_CLASS] == ELFCLASS64)
        return FindInSections<Elf64_Ehdr, Elf64_Shdr>(file);
    if (file[EI_CLASS] == ELFCLASS32)
        return FindInSections<Elf32_Ehdr, Elf32_Shdr>(file);
    return std::nullopt;
}

std::string MakeVersionNote(const std::string& version)
{
    const std::string name(kVersionNoteOwner, std::strlen(kVersionNoteOwner) + 1);
    const std::string desc = version + '\0';
    // The sizes count the NUL but not the padding: "11.5.300" gives 8 and 9, and a note of 12 + 8
    // + 12 = 32 bytes.
    const uint32_t header[3] = {static_cast<uint32_t>(name.size()), static_cast<uint32_t>(desc.size()),
                                kFileVersionNoteType};
    std::string note(reinterpret_cast<const char*>(header), sizeof(header));
    note += name;
    note.resize(12 + Align4(name.size()), '\0');
    note += desc;
    note.resize(12 + Align4(name.size()) + Align4(desc.size()), '\0');
    return note;
}
