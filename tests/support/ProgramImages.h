#pragma once

#include <link.h>

#include <functional>
#include <string>

// Programs of this machine as bytes, for tests of what can be started here: /bin/true and copies
// of it altered in one place.
std::string RealProgram();
// The real program with its ELF header changed by patch.
std::string PatchedProgram(const std::function<void(ElfW(Ehdr)&)>& patch);
std::string ProgramForAnotherMachine();
// The program interpreter the program names (its PT_INTERP), empty when it names none.
std::string InterpreterOf(const std::string& program);
// The real program naming another program interpreter, no longer than the one it names.
std::string ProgramWithInterpreter(const std::string& interpreter);
