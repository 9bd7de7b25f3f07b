#pragma once

#include <string>

// Whether the file (a file-system name) is a program this machine can start: a regular file that
// begins with "#!", or a whole ELF executable of the running program's own kind (class, byte
// order and machine), every part the loader maps lying within the file. A link is not followed.
bool CanRunHere(const std::string& fsPath);
