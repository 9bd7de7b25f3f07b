#include "StagedUnpack.h"

#include "TargetFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t kParentMode = 0755;

std::string FolderPart(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}
}

StagedUnpack::StagedUnpack(const TargetFolder& target) : m_target(target) {}

// The staged files go with their owners; the folders made for them, innermost first, only
// while they are still empty.
StagedUnpack::~StagedUnpack()
{
    if (m_placed)
        return;
    m_files.clear();
    m_openParentFd.Reset();
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
        unlinkat(m_target.Fd(), it->c_str(), AT_REMOVEDIR);
}

void StagedUnpack::AddFolder(const std::string& relative, mode_t mode)
{
    m_folders.push_back({relative, mode});
}

StagedFile* StagedUnpack::AddFile(const std::string& relative)
{
    auto staged = std::make_unique<StagedFile>(m_target.Fd(), relative);
    if (!staged->IsOpen())
        return nullptr;
    m_files.push_back({relative, std::move(staged)});
    return m_files.back().staged.get();
}

bool StagedUnpack::Place()
{
    m_placed = MakeFolders() && NoFolderAtAFilesName() && RenameFiles();
    return m_placed;
}

bool StagedUnpack::MakeFolders()
{
    for (const PendingFolder& folder : m_folders) {
        if (!m_target.Folder(folder.relative, folder.mode, &m_madeFolders).Valid())
            return false;
    }
    std::string leaf;
    for (const PendingFile& file : m_files) {
        if (ParentOf(file.relative, leaf) < 0)
            return false;
    }
    return true;
}

bool StagedUnpack::NoFolderAtAFilesName()
{
    std::string leaf;
    for (const PendingFile& file : m_files) {
        struct stat st {};
        const int parent = ParentOf(file.relative, leaf);
        if (parent < 0 || (fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)))
            return false;
    }
    return true;
}

bool StagedUnpack::RenameFiles()
{
    std::string leaf;
    for (const PendingFile& file : m_files) {
        const int parent = ParentOf(file.relative, leaf);
        if (parent < 0 || !file.staged->PlaceAs(parent, leaf))
            return false;
    }
    return true;
}

int StagedUnpack::ParentOf(const std::string& relative, std::string& leaf)
{
    const std::string folder = FolderPart(relative);
    leaf = folder.empty() ? relative : relative.substr(folder.size() + 1);
    if (!m_openParentFd.Valid() || folder != m_openParent) {
        m_openParentFd = m_target.Folder(folder, kParentMode, &m_madeFolders);
        m_openParent = folder;
    }
    return m_openParentFd.Get();
}
