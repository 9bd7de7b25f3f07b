#pragma once

#include "UniqueFd.h"

#include <sys/types.h>

#include <string>
#include <vector>

// A folder that received files are written into. Every place beneath it is reached one level
// at a time without following symlinks, so nothing written through it lands outside.
// Relative names must be plain ("a/b", no "..", not absolute).
class TargetFolder {
public:
    // Creates the folder and its missing parents (the path is ours, UTF-8), then opens it.
    bool Open(const std::string& path);

    // The folder at 'relative' beneath, missing levels made with 'mode'; invalid on failure.
    // The levels it made are added to 'made' (their relative names, outermost first).
    UniqueFd Folder(const std::string& relative, mode_t mode, std::vector<std::string>* made = nullptr) const;
    // The folder at 'relative' beneath when every level of it is there; invalid otherwise.
    UniqueFd Existing(const std::string& relative) const;
    // Splits 'relative' into its folder (opened, made when missing) and its last name.
    UniqueFd ParentOf(const std::string& relative, mode_t mode, std::string& leaf) const;

    int Fd() const { return m_fd.Get(); }

private:
    UniqueFd Walk(const std::string& relative, mode_t mode, std::vector<std::string>* made, bool mayMake) const;

    UniqueFd m_fd;
};
