#pragma once

#include <string>

// Whether the file (a file-system name) is a program this machine can start from workingFolder:
// a regular file that is a script whose "#!" line names an interpreter that can itself be started
// (as far as the system follows scripts run by scripts), or a whole ELF executable of the running
// program's own kind (class, byte order and machine), every segment the loader maps lying within the
// file, whose program interpreter, if it names one, is such an ELF file too. Interpreters must be
// marked runnable; their names are taken as the system takes them, links followed and a name
// without a folder in workingFolder. The file itself is not followed when it is a link.
bool CanRunHere(const std::string& fsPath, const std::string& workingFolder);
