#pragma once

#include "StagedFile.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class TargetFolder;

// The entries of one archive on their way into a folder. Each file is written whole under a
// temporary name in the folder itself; only Place makes the entries' folders and renames every
// file into its place. Dropped before a successful Place, it leaves nothing behind: no staged
// file and no folder that it made.
class StagedUnpack {
public:
    explicit StagedUnpack(const TargetFolder& target);
    ~StagedUnpack();
    StagedUnpack(const StagedUnpack&) = delete;
    StagedUnpack& operator=(const StagedUnpack&) = delete;

    // A folder entry at 'relative' (plain, as TargetFolder takes it).
    void AddFolder(const std::string& relative, mode_t mode);
    // A new temporary file for the file entry at 'relative'; its writer finishes it
    // (StagedFile::Finish). Null when it cannot be made.
    StagedFile* AddFile(const std::string& relative);

    // Makes the folders and puts every finished file in place, in the order they were added. A
    // folder standing where a file goes fails it before anything is renamed.
    bool Place();

private:
    struct PendingFile {
        std::string relative;
        std::unique_ptr<StagedFile> staged;
    };
    struct PendingFolder {
        std::string relative;
        mode_t mode;
    };
    bool MakeFolders();
    bool NoFolderAtAFilesName();
    bool RenameFiles();
    // The open folder of a file's place and its last name; the last one opened is kept.
    int ParentOf(const std::string& relative, std::string& leaf);

    const TargetFolder& m_target;
    std::vector<PendingFolder> m_folders;
    std::vector<PendingFile> m_files;
    std::vector<std::string> m_madeFolders;
    std::string m_openParent;
    UniqueFd m_openParentFd;
    bool m_placed = false;
};
