#pragma once

#include <optional>
#include <string>

// The file version of an executable, as the build stores it: an ELF note of type
// kFileVersionNoteType, owner "Corvane", in the section kVersionNoteSection.
inline constexpr const char* kVersionNoteSection = ".note.corvane.version";
inline constexpr const char* kVersionNoteOwner = "Corvane";
inline constexpr unsigned kFileVersionNoteType = 1;

// Reads the file version ("11.5.300") out of the executable file at path (UTF-8 file-system name).
// Nothing when the file is missing, is no ELF file or holds no such note.
std::optional<std::string> ReadFileVersion(const std::string& path);

// The bytes of a version note section for a version text: what the build writes, and what tests
// put into a copy of a program to give it another version.
std::string MakeVersionNote(const std::string& version);
