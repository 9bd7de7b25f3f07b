#include "StagedUnpack.h"

#include "StagedFile.h"
#include "TargetFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {
constexpr mode_t kParentMode = 0755;
// Folders kept open at once; the others are opened again when needed.
constexpr size_t kOpenFolders = 64;
constexpr uint64_t kUnchangeable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;

bool IsUnchangeable(const struct statx& st)
{
    return (st.stx_attributes & st.stx_attributes_mask & kUnchangeable) != 0;
}
}

StagedUnpack::StagedUnpack(const TargetFolder& target) : m_target(target) {}

// Unless placed: the staged files go, then the folders made for them, innermost first, only
// while they are still empty.
StagedUnpack::~StagedUnpack()
{
    if (m_placed)
        return;
    m_writing.Reset();
    for (PendingFile& file : m_files)
        RemoveStaged(file);
    m_folders.clear();
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
        unlinkat(m_target.Fd(), it->c_str(), AT_REMOVEDIR);
}

bool StagedUnpack::AddFolder(const std::string& relative, mode_t mode)
{
    size_t index = 0;
    return FindOrMake(relative, mode, index);
}

int StagedUnpack::AddFile(const std::string& relative, mode_t mode)
{
    const size_t slash = relative.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    size_t index = 0;
    if (!FindOrMake(folder, kParentMode, index))
        return -1;
    const int folderFd = FolderFd(index);
    std::string tempName;
    m_writing = folderFd < 0 ? UniqueFd() : StagedFile::CreateTemporary(folderFd, tempName, mode);
    m_writingMode = mode;
    if (!m_writing.Valid())
        return -1;
    PendingFile& file = m_files.emplace_back();
    file.folder = index;
    file.leaf = relative.substr(slash + 1);
    file.tempName = std::move(tempName);
    return m_writing.Get();
}

bool StagedUnpack::FinishFile(std::time_t mtime)
{
    const bool finished = m_writing.Valid() && StagedFile::SetTimeAfterCreatedWith(m_writing.Get(), m_writingMode, mtime);
    m_writing.Reset();
    return finished;
}

bool StagedUnpack::Place()
{
    for (PendingFile& file : m_files) {
        if (!CanTakeItsFile(file))
            return false;
    }
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (!PutInPlace(m_files[i])) {
            while (i > 0)
                PutBack(m_files[--i]);
            return false;
        }
    }
    for (PendingFile& file : m_files)
        DropAside(file);
    m_placed = true;
    return true;
}

bool StagedUnpack::FindOrMake(const std::string& relative, mode_t mode, size_t& index)
{
    if (const auto known = m_folderIndex.find(relative); known != m_folderIndex.end()) {
        index = known->second;
        return true;
    }
    KeepFewOpen();
    UniqueFd fd = m_target.Folder(relative, mode, &m_madeFolders);
    if (!fd.Valid())
        return false;
    const bool made = !m_madeFolders.empty() && m_madeFolders.back() == relative;
    index = m_folders.size();
    m_folders.push_back({relative, std::move(fd), made});
    m_folderIndex.emplace(relative, index);
    m_openOrder.push_back(index);
    return true;
}

int StagedUnpack::FolderFd(size_t index)
{
    FolderPlace& folder = m_folders[index];
    if (!folder.fd.Valid()) {
        KeepFewOpen();
        folder.fd = m_target.Existing(folder.relative);
        if (!folder.fd.Valid())
            return -1;
        m_openOrder.push_back(index);
    }
    return folder.fd.Get();
}

// An archive may name thousands of folders: the ones opened first are closed first.
void StagedUnpack::KeepFewOpen()
{
    while (m_openOrder.size() >= kOpenFolders) {
        m_folders[m_openOrder.front()].fd.Reset();
        m_openOrder.pop_front();
    }
}

// No folder, and nothing that cannot be replaced, where the file goes; its folder takes new names.
bool StagedUnpack::CanTakeItsFile(PendingFile& file)
{
    if (m_folders[file.folder].made)
        return true;
    if (!FolderTakesNames(file.folder))
        return false;
    const int folderFd = FolderFd(file.folder);
    struct statx st {};
    if (folderFd < 0)
        return false;
    if (statx(folderFd, file.leaf.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0)
        return errno == ENOENT;
    file.replaces = true;
    return !S_ISDIR(st.stx_mode) && !IsUnchangeable(st);
}

// An append-only or immutable folder lets no name in it change.
bool StagedUnpack::FolderTakesNames(size_t index)
{
    FolderPlace& folder = m_folders[index];
    if (folder.checked)
        return true;
    const int folderFd = FolderFd(index);
    struct statx st {};
    folder.checked = folderFd >= 0 && statx(folderFd, "", AT_EMPTY_PATH, STATX_TYPE, &st) == 0 && !IsUnchangeable(st);
    return folder.checked;
}

// The file that stood at the name is swapped onto the temporary name in one step, so the name
// always holds a whole file, old or new.
bool StagedUnpack::PutInPlace(PendingFile& file)
{
    const int folderFd = FolderFd(file.folder);
    if (folderFd < 0)
        return false;
    if (!file.replaces) {
        if (renameat(folderFd, file.tempName.c_str(), folderFd, file.leaf.c_str()) != 0)
            return false;
        file.state = State::AtNewName;
        return true;
    }
    if (renameat2(folderFd, file.tempName.c_str(), folderFd, file.leaf.c_str(), RENAME_EXCHANGE) == 0) {
        file.state = State::Exchanged;
        return true;
    }
    return errno == EINVAL && PutAside(file, folderFd);
}

// Where the file system cannot swap two names, a second name of ours keeps the old file while
// the new one replaces it.
bool StagedUnpack::PutAside(PendingFile& file, int folderFd)
{
    std::string asideName = StagedFile::TemporaryName();
    if (linkat(folderFd, file.leaf.c_str(), folderFd, asideName.c_str(), 0) != 0)
        return false;
    if (renameat(folderFd, file.tempName.c_str(), folderFd, file.leaf.c_str()) != 0) {
        unlinkat(folderFd, asideName.c_str(), 0);
        return false;
    }
    file.asideName = std::move(asideName);
    file.state = State::LinkedAside;
    return true;
}

void StagedUnpack::PutBack(PendingFile& file)
{
    const int folderFd = FolderFd(file.folder);
    if (folderFd < 0)
        return;
    switch (file.state) {
    case State::AtNewName:
        unlinkat(folderFd, file.leaf.c_str(), 0);
        file.state = State::Gone;
        break;
    case State::Exchanged:
        if (renameat2(folderFd, file.tempName.c_str(), folderFd, file.leaf.c_str(), RENAME_EXCHANGE) == 0) {
            file.state = State::Staged;
        } else {
            file.asideName = file.tempName;
            file.state = State::Stranded;
        }
        break;
    case State::LinkedAside:
        file.state = renameat(folderFd, file.asideName.c_str(), folderFd, file.leaf.c_str()) == 0 ? State::Gone
                                                                                                   : State::Stranded;
        break;
    default:
        break;
    }
}

void StagedUnpack::DropAside(PendingFile& file)
{
    const bool exchanged = file.state == State::Exchanged;
    if (!exchanged && file.state != State::LinkedAside)
        return;
    const int folderFd = FolderFd(file.folder);
    if (folderFd >= 0)
        unlinkat(folderFd, (exchanged ? file.tempName : file.asideName).c_str(), 0);
    file.state = State::Gone;
}

void StagedUnpack::RemoveStaged(PendingFile& file)
{
    if (file.state != State::Staged)
        return;
    const int folderFd = FolderFd(file.folder);
    if (folderFd >= 0)
        unlinkat(folderFd, file.tempName.c_str(), 0);
    file.state = State::Gone;
}
