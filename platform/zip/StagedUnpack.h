#pragma once

#include "UniqueFd.h"

#include <sys/types.h>

#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class TargetFolder;

// The entries of one archive on their way into a folder, placed all or none. Each file is
// written whole under a temporary name of ours in the folder it goes to. Place first checks that
// every place can take its file, then puts the files in place; a file standing at an entry's
// name is kept aside under a temporary name of ours until every entry is in place. When one
// fails, every replaced file goes back and what was placed goes. Dropped before a successful
// Place, it leaves the folder as it found it: no staged or aside file and no folder it made.
class StagedUnpack {
public:
    explicit StagedUnpack(const TargetFolder& target);
    ~StagedUnpack();
    StagedUnpack(const StagedUnpack&) = delete;
    StagedUnpack& operator=(const StagedUnpack&) = delete;

    // Makes the folder entry at 'relative' (plain, as TargetFolder takes it) when missing.
    bool AddFolder(const std::string& relative, mode_t mode);
    // A new temporary file for the file entry at 'relative', in its folder (made when missing),
    // open for writing; -1 when it cannot be made. Its writer then calls FinishFile.
    int AddFile(const std::string& relative, mode_t mode);
    // Gives the file last added its time (and its mode, where the umask kept it) and closes it.
    bool FinishFile(std::time_t mtime);

    // Puts every file in place, in the order they were added, or leaves the folder as it was.
    bool Place();

private:
    enum class State {
        Staged,      // the temporary name holds the new file
        AtNewName,   // placed where no file stood
        Exchanged,   // placed; the temporary name holds the file that stood there
        LinkedAside, // placed; asideName holds the file that stood there
        Gone,        // nothing of ours is left
        Stranded,    // the replaced file could not go back: it stays under asideName
    };
    struct PendingFile {
        size_t folder = 0;
        std::string leaf;
        std::string tempName;
        std::string asideName;
        bool replaces = false;
        State state = State::Staged;
    };
    struct FolderPlace {
        std::string relative;
        UniqueFd fd;
        bool made = false;     // by this unpack: it holds no file but ours
        bool checked = false;  // takes new names
    };

    // The folder's index, made when missing; false when it cannot be.
    bool FindOrMake(const std::string& relative, mode_t mode, size_t& index);
    // The open folder, opened again when it was closed to bound the descriptors kept; -1 when
    // it is no longer there.
    int FolderFd(size_t index);
    void KeepFewOpen();
    bool CanTakeItsFile(PendingFile& file);
    bool FolderTakesNames(size_t index);
    bool PutInPlace(PendingFile& file);
    bool PutAside(PendingFile& file, int folderFd);
    void PutBack(PendingFile& file);
    void DropAside(PendingFile& file);
    void RemoveStaged(PendingFile& file);

    const TargetFolder& m_target;
    std::vector<FolderPlace> m_folders;
    std::unordered_map<std::string, size_t> m_folderIndex;
    std::vector<PendingFile> m_files;
    std::vector<std::string> m_madeFolders;
    UniqueFd m_writing;
    mode_t m_writingMode = 0;
    std::deque<size_t> m_openOrder;  // the folders open now, oldest first
    bool m_placed = false;
};
