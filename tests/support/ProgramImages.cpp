/*
 * Makes ELF images in memory from the bytes of /bin/true, read again for each image. Headers are
 * copied out of the string, changed and copied back over the same bytes. Every change keeps the
 * image's length, so the offsets stored in it stay valid.
 */
#include "ProgramImages.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {
ElfW(Ehdr) HeaderOf(const std::string& program)
{
    ElfW(Ehdr) header {};
    // The program must hold at least a whole ELF header; its length is not checked here.
    std::memcpy(&header, program.data(), sizeof header);
    return header;
}

// Where the interpreter's name stands in the program: its offset and size, NUL included.
std::pair<size_t, size_t> InterpreterSegment(const std::string& program)
{
    const ElfW(Ehdr) header = HeaderOf(program);
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment {};
        std::memcpy(&segment, program.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_INTERP)
            return {segment.p_offset, segment.p_filesz};
    }
    // Size 0 tells the callers that there is no PT_INTERP, as in a statically linked program.
    return {0, 0};
}
}

std::string RealProgram()
{
    std::ifstream in("/bin/true", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PatchedProgram(const std::function<void(ElfW(Ehdr)&)>& patch)
{
    std::string program = RealProgram();
    ElfW(Ehdr) header = HeaderOf(program);
    patch(header);
    std::memcpy(program.data(), &header, sizeof header);
    return program;
}

std::string ProgramForAnotherMachine()
{
    return PatchedProgram([](ElfW(Ehdr)& h) { h.e_machine = h.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64; });
}

std::string InterpreterOf(const std::string& program)
{
    const auto [offset, size] = InterpreterSegment(program);
    // Built from a C string, so it ends at the first NUL and leaves out the padding.
    return size == 0 ? std::string() : std::string(program.c_str() + offset);
}

std::string ProgramWithInterpreter(const std::string& interpreter)
{
    std::string program = RealProgram();
    const auto [offset, size] = InterpreterSegment(program);
    // Equal is already too long, as the NUL needs a byte: a segment of 28 bytes takes a name of at
    // most 27.
    if (interpreter.size() >= size)
        throw std::length_error("no room for the interpreter's name " + interpreter);
    program.replace(offset, size, interpreter + std::string(size - interpreter.size(), '\0'));
    return program;
}
