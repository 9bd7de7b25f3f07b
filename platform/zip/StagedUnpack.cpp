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
constexpr size_t kTargetIndex = 0;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr uint64_t kUnchangeable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;

// A folder's key: the index of the folder holding it and its name, so that a deep name costs
// each of its levels once.
std::string LevelKey(size_t parent, const std::string& leaf)
{
    return std::to_string(parent) + '/' + leaf;
}

bool IsUnchangeable(const struct statx& st)
{
    return (st.stx_attributes & st.stx_attributes_mask & kUnchangeable) != 0;
}
}

StagedUnpack::StagedUnpack(const TargetFolder& target) : m_target(target)
{
    FolderPlace& folder = m_folders.emplace_back();
    folder.fd = UniqueFd(fcntl(m_target.Fd(), F_DUPFD_CLOEXEC, 0));
}

// Unless placed: what was staged goes, the new folders with all in them.
StagedUnpack::~StagedUnpack()
{
    if (m_placed)
        return;
    m_writing.Reset();
    for (Pending& item : m_pending)
        RemoveStaged(item);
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
    const std::string leaf = relative.substr(slash + 1);
    size_t index = 0;
    if (!FindOrMake(folder, kParentMode, index))
        return -1;
    const int folderFd = FolderFd(index);
    m_writingMode = mode;
    if (folderFd < 0) {
        m_writing.Reset();
    } else if (m_folders[index].ours) {
        m_writing = CreateFileOfOurs(folderFd, leaf, mode);
    } else {
        std::string tempName;
        m_writing = StagedFile::CreateTemporary(folderFd, tempName, mode);
        if (m_writing.Valid())
            m_pending.push_back({index, leaf, std::move(tempName), {}, false});
    }
    return m_writing.Valid() ? m_writing.Get() : -1;
}

bool StagedUnpack::FinishFile(std::time_t mtime)
{
    const bool finished = m_writing.Valid() && StagedFile::SetTimeAfterCreatedWith(m_writing.Get(), m_writingMode, mtime);
    m_writing.Reset();
    return finished;
}

bool StagedUnpack::Place()
{
    for (Pending& item : m_pending) {
        if (!CanTakeIt(item))
            return false;
    }
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (!PutInPlace(m_pending[i])) {
            while (i > 0)
                PutBack(m_pending[--i]);
            return false;
        }
    }
    for (Pending& item : m_pending)
        DropAside(item);
    m_placed = true;
    return true;
}

bool StagedUnpack::FindOrMake(const std::string& relative, mode_t mode, size_t& index)
{
    if (relative == m_lastFolder) {
        index = m_lastIndex;
        return true;
    }
    size_t at = kTargetIndex;
    for (size_t start = 0; start < relative.size();) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string leaf = relative.substr(start, end - start);
        if (const auto known = m_folderIndex.find(LevelKey(at, leaf)); known != m_folderIndex.end())
            at = known->second;
        else if (!MakeLevel(at, leaf, end == relative.size() ? mode : kParentMode, at))
            return false;
        start = end + 1;
    }
    m_lastFolder = relative;
    m_lastIndex = at;
    index = at;
    return true;
}

// A folder that is there is taken as it is (never through a link). A missing one is made: under
// a temporary name of ours where the folder above is not ours, under its own name inside one
// that is, so that a whole new tree takes its place with one rename.
bool StagedUnpack::MakeLevel(size_t parent, const std::string& leaf, mode_t mode, size_t& index)
{
    const int parentFd = FolderFd(parent);
    if (parentFd < 0)
        return false;
    FolderPlace place;
    place.parent = parent;
    place.name = leaf;
    place.ours = m_folders[parent].ours;
    if (place.ours) {
        if (mkdirat(parentFd, leaf.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        place.fd = UniqueFd(openat(parentFd, leaf.c_str(), kFolderFlags));
    } else {
        place.fd = UniqueFd(openat(parentFd, leaf.c_str(), kFolderFlags));
        if (!place.fd.Valid() && errno == ENOENT) {
            std::string tempName;
            place.fd = StagedFile::CreateTemporaryFolder(parentFd, tempName, mode);
            if (!tempName.empty()) {
                place.name = tempName;
                m_pending.push_back({parent, leaf, std::move(tempName), {}, true});
            }
            place.ours = true;
        }
    }
    if (!place.fd.Valid())
        return false;
    index = m_folders.size();
    m_folders.push_back(std::move(place));
    m_folderIndex.emplace(LevelKey(parent, leaf), index);
    m_openOrder.push_back(index);
    KeepFewOpen();
    return true;
}

// Opens again, level by level from the nearest folder still open, what was closed.
int StagedUnpack::FolderFd(size_t index)
{
    std::vector<size_t> closed;
    size_t open = index;
    for (; !m_folders[open].fd.Valid() && open != kTargetIndex; open = m_folders[open].parent)
        closed.push_back(open);
    int parentFd = m_folders[open].fd.Get();
    for (auto level = closed.rbegin(); level != closed.rend(); ++level) {
        FolderPlace& folder = m_folders[*level];
        folder.fd = UniqueFd(openat(parentFd, folder.name.c_str(), kFolderFlags));
        if (!folder.fd.Valid())
            return -1;
        m_openOrder.push_back(*level);
        KeepFewOpen();
        parentFd = folder.fd.Get();
    }
    return parentFd;
}

// An archive may name thousands of folders: the ones opened first are closed first; the one
// opened last stays.
void StagedUnpack::KeepFewOpen()
{
    while (m_openOrder.size() > kOpenFolders) {
        m_folders[m_openOrder.front()].fd.Reset();
        m_openOrder.pop_front();
    }
}

// In a folder of ours an earlier entry of the same name is replaced: the last one wins, as where
// the entries are placed one after the other.
UniqueFd StagedUnpack::CreateFileOfOurs(int folderFd, const std::string& leaf, mode_t mode)
{
    UniqueFd file(openat(folderFd, leaf.c_str(), kNewFileFlags, mode));
    if (!file.Valid() && errno == EEXIST && unlinkat(folderFd, leaf.c_str(), 0) == 0)
        file = UniqueFd(openat(folderFd, leaf.c_str(), kNewFileFlags, mode));
    return file;
}

// Nothing stands where a new folder goes; no folder, and nothing that cannot be replaced, where
// a file goes; the folder holding it takes new names.
bool StagedUnpack::CanTakeIt(Pending& item)
{
    if (!FolderTakesNames(item.folder))
        return false;
    const int folderFd = FolderFd(item.folder);
    struct statx st {};
    if (folderFd < 0)
        return false;
    if (statx(folderFd, item.leaf.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0)
        return errno == ENOENT;
    item.replaces = true;
    return !item.isFolder && !S_ISDIR(st.stx_mode) && !IsUnchangeable(st);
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

// A new folder takes a name nothing holds. The file that stood at a file's name is swapped onto
// the temporary name in one step, so the name always holds a whole file, old or new.
bool StagedUnpack::PutInPlace(Pending& item)
{
    const int folderFd = FolderFd(item.folder);
    if (folderFd < 0)
        return false;
    if (item.isFolder)
        return PlaceFolder(item, folderFd);
    if (!item.replaces) {
        if (renameat(folderFd, item.tempName.c_str(), folderFd, item.leaf.c_str()) != 0)
            return false;
        item.state = State::AtNewName;
        return true;
    }
    if (renameat2(folderFd, item.tempName.c_str(), folderFd, item.leaf.c_str(), RENAME_EXCHANGE) == 0) {
        item.state = State::Exchanged;
        return true;
    }
    return errno == EINVAL && PutAside(item, folderFd);
}

// Where the file system cannot refuse to replace a name, an empty folder of ours holds it first,
// so that nothing made there since the check is replaced.
bool StagedUnpack::PlaceFolder(Pending& item, int folderFd)
{
    const char* temp = item.tempName.c_str();
    const char* leaf = item.leaf.c_str();
    if (renameat2(folderFd, temp, folderFd, leaf, RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL || mkdirat(folderFd, leaf, 0700) != 0)
            return false;
        if (renameat(folderFd, temp, folderFd, leaf) != 0) {
            unlinkat(folderFd, leaf, AT_REMOVEDIR);
            return false;
        }
    }
    item.state = State::AtNewName;
    return true;
}

// Where the file system cannot swap two names, a second name of ours keeps the old file while
// the new one replaces it.
bool StagedUnpack::PutAside(Pending& item, int folderFd)
{
    std::string asideName = StagedFile::TemporaryName();
    if (linkat(folderFd, item.leaf.c_str(), folderFd, asideName.c_str(), 0) != 0)
        return false;
    if (renameat(folderFd, item.tempName.c_str(), folderFd, item.leaf.c_str()) != 0) {
        unlinkat(folderFd, asideName.c_str(), 0);
        return false;
    }
    item.asideName = std::move(asideName);
    item.state = State::LinkedAside;
    return true;
}

void StagedUnpack::PutBack(Pending& item)
{
    const int folderFd = FolderFd(item.folder);
    if (folderFd < 0)
        return;
    switch (item.state) {
    case State::AtNewName:
        if (item.isFolder && renameat(folderFd, item.leaf.c_str(), folderFd, item.tempName.c_str()) == 0) {
            item.state = State::Staged;
        } else {
            if (item.isFolder)
                StagedFile::RemoveFolderOfOurs(folderFd, item.leaf);
            else
                unlinkat(folderFd, item.leaf.c_str(), 0);
            item.state = State::Gone;
        }
        break;
    case State::Exchanged:
        if (renameat2(folderFd, item.tempName.c_str(), folderFd, item.leaf.c_str(), RENAME_EXCHANGE) == 0) {
            item.state = State::Staged;
        } else {
            item.asideName = item.tempName;
            item.state = State::Stranded;
        }
        break;
    case State::LinkedAside:
        item.state = renameat(folderFd, item.asideName.c_str(), folderFd, item.leaf.c_str()) == 0 ? State::Gone
                                                                                                   : State::Stranded;
        break;
    default:
        break;
    }
}

void StagedUnpack::DropAside(Pending& item)
{
    const bool exchanged = item.state == State::Exchanged;
    if (!exchanged && item.state != State::LinkedAside)
        return;
    const int folderFd = FolderFd(item.folder);
    if (folderFd >= 0)
        unlinkat(folderFd, (exchanged ? item.tempName : item.asideName).c_str(), 0);
    item.state = State::Gone;
}

void StagedUnpack::RemoveStaged(Pending& item)
{
    if (item.state != State::Staged)
        return;
    const int folderFd = FolderFd(item.folder);
    if (folderFd >= 0 && item.isFolder)
        StagedFile::RemoveFolderOfOurs(folderFd, item.tempName);
    else if (folderFd >= 0)
        unlinkat(folderFd, item.tempName.c_str(), 0);
    item.state = State::Gone;
}
