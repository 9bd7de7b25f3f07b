#pragma once

#include "UniqueFd.h"

#include <string>

// A folder that received files are written into, held open so that what is written beneath it is
// reached from the folder itself, whatever its path comes to name meanwhile.
class TargetFolder {
public:
    // Creates the folder and its missing parents (the path is ours, UTF-8), then opens it.
    bool Open(const std::string& path);

    int Fd() const { return m_fd.Get(); }

private:
    UniqueFd m_fd;
};
