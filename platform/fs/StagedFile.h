#pragma once

#include "UniqueFd.h"

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>

// A file written under a temporary name in its folder and renamed to its real name only when
// whole, so a failed or interrupted write never shows under the real name. Dropped without
// Commit, the temporary file is removed.
class StagedFile {
public:
    // Creates the temporary file in the open folder; IsOpen() tells whether that worked.
    StagedFile(int folderFd, std::string name);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool IsOpen() const { return m_file.Valid(); }
    bool Write(const char* data, size_t size);
    // Sets the mode and modification time, then renames over the real name (a symlink standing
    // there is replaced, never followed).
    bool Commit(mode_t mode, std::time_t mtime);

    // A temporary name of ours that no file is given yet (RemoveLeftovers knows it too).
    static std::string TemporaryName();
    static bool WriteAll(int fd, const char* data, size_t size);
    // Gives the open file its mode and modification time.
    static bool SetModeAndTime(int fd, mode_t mode, std::time_t mtime);
    // Gives the open file its modification time, and its mode where the umask kept bits of it
    // from the file when it was created with that mode.
    static bool SetTimeAfterCreatedWith(int fd, mode_t mode, std::time_t mtime);

    // Removes the temporary files and folders that killed processes left in folder and, unless
    // told otherwise, its sub-folders (a process still running keeps its own). Symlinked folders
    // are not entered.
    static void RemoveLeftovers(const std::string& folder, bool withSubFolders = true);
    // Removes a folder of ours in the open folder with everything in it, with the same few
    // descriptors however deep it goes; links in it are removed, never followed.
    static void RemoveFolderOfOurs(int parentFd, const std::string& name);
    // A new empty file in the open folder under a temporary name of this process, which no other
    // file has and which RemoveLeftovers takes once the process is gone; its name in tempName.
    // mode is the new file's, less the process's umask.
    static UniqueFd CreateTemporary(int folderFd, std::string& tempName, mode_t mode = 0600);
    // A new empty folder in the open folder under a temporary name of this process, opened; as
    // CreateTemporary.
    static UniqueFd CreateTemporaryFolder(int parentFd, std::string& tempName, mode_t mode);
    // This process's temporary names start with this prefix and end with a file's or a folder's
    // suffix; a file or folder made elsewhere under such a name is a leftover for RemoveLeftovers
    // once we are gone. Only a folder of a folder's name is ever removed whole.
    static std::string TempNamePrefix();
    static constexpr const char* kTempNameSuffix = ".part";
    static constexpr const char* kTempFolderSuffix = ".dir";
    // A name of that form, a file's or a folder's, whichever process it names.
    static bool IsTemporaryName(std::string_view name);

private:
    void Discard();

    int m_folderFd;
    std::string m_name;
    std::string m_tempName;
    UniqueFd m_file;
    bool m_committed = false;
};
