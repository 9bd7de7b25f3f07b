#pragma once

#include "UniqueFd.h"

#include <string>

// A folder that received files are written into, held open: every place beneath it is reached
// from it one level at a time without following symlinks, so nothing written through it lands
// outside.
class TargetFolder {
public:
    // Creates the folder and its missing parents (the path is ours, UTF-8), then opens it.
    bool Open(const std::string& path);

    int Fd() const { return m_fd.Get(); }

private:
    UniqueFd m_fd;
};
