#pragma once

#include "UniqueFd.h"

#include <sys/types.h>

#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class TargetFolder;

// The entries of one archive on their way into a folder, placed all or none. A folder the
// archive brings is built whole under a temporary name of ours in the folder that holds it, its
// files and sub-folders under their own names; a file going into a folder that is already there
// is written under a temporary name of ours beside its place. Place first checks that every
// place can take its folder or file, then puts them in place; a file standing at an entry's name
// is kept aside under a temporary name of ours until every entry is in place. When one fails,
// every replaced file goes back and what was placed goes. Dropped before a successful Place, it
// leaves the folder as it found it: nothing of ours is left in it.
class StagedUnpack {
public:
    explicit StagedUnpack(const TargetFolder& target);
    ~StagedUnpack();
    StagedUnpack(const StagedUnpack&) = delete;
    StagedUnpack& operator=(const StagedUnpack&) = delete;

    // Makes the folder entry at 'relative' (plain: "a/b", no "..", not absolute) when missing.
    bool AddFolder(const std::string& relative, mode_t mode);
    // A new file for the file entry at 'relative', in its folder (made when missing), open for
    // writing; -1 when it cannot be made. Its writer then calls FinishFile.
    int AddFile(const std::string& relative, mode_t mode);
    // Gives the file last added its time (and its mode, where the umask kept it) and closes it.
    bool FinishFile(std::time_t mtime);

    // Puts every new folder and staged file in place, in the order they were added, or leaves the
    // folder as it was.
    bool Place();

private:
    enum class State {
        Staged,      // the temporary name holds the new folder or file
        AtNewName,   // placed where nothing stood
        Exchanged,   // placed; the temporary name holds the file that stood there
        LinkedAside, // placed; asideName holds the file that stood there
        Gone,        // nothing of ours is left
        Stranded,    // the replaced file could not go back: it stays under asideName
    };
    // A new folder or file under a temporary name in a folder that was already there.
    struct Pending {
        size_t folder = 0;
        std::string leaf;
        std::string tempName;
        std::string asideName;
        bool isFolder = false;
        bool replaces = false;
        State state = State::Staged;
    };
    struct FolderPlace {
        size_t parent = 0;
        std::string name;  // its name in its parent while the unpack builds it
        UniqueFd fd;
        bool ours = false;     // made by this unpack: nobody else's file is in it
        bool checked = false;  // takes new names
    };

    // The folder's index, made when missing, one level at a time; false when it cannot be.
    bool FindOrMake(const std::string& relative, mode_t mode, size_t& index);
    bool MakeLevel(size_t parent, const std::string& leaf, mode_t mode, size_t& index);
    // The open folder, opened again when it was closed to bound the descriptors kept; -1 when
    // it is no longer there.
    int FolderFd(size_t index);
    void KeepFewOpen();
    UniqueFd CreateFileOfOurs(int folderFd, const std::string& leaf, mode_t mode);
    bool CanTakeIt(Pending& item);
    bool FolderTakesNames(size_t index);
    bool PutInPlace(Pending& item);
    bool PlaceFolder(Pending& item, int folderFd);
    bool PutAside(Pending& item, int folderFd);
    void PutBack(Pending& item);
    void DropAside(Pending& item);
    void RemoveStaged(Pending& item);

    const TargetFolder& m_target;
    std::vector<FolderPlace> m_folders;  // the target folder first
    std::unordered_map<std::string, size_t> m_folderIndex;  // by the folder holding it and its name
    std::string m_lastFolder;  // the folder last asked for (entries mostly come folder by folder)
    size_t m_lastIndex = 0;
    std::vector<Pending> m_pending;
    UniqueFd m_writing;
    mode_t m_writingMode = 0;
    std::deque<size_t> m_openOrder;  // the folders open now, oldest first, but the target folder
    bool m_placed = false;
};
