/*
 * Builds the paths of the scanned-page tree and looks up or creates its folders. Everything hangs
 * off the program folder: InitFolders fixes the three store folders, supplier folders are found
 * below a parent by their id prefix, and page, e-mail and deleted-copy paths are joined from the
 * folder handed in. The path builders just join text, so a path they return need not exist.
 * CreateStoreFolders makes the way down to a store folder before anything is put there.
 */
#include "store/DocumentStore.h"

#include "app/CScannerApp.h"
#include "ExeDir.h"
#include "FileFind.h"
#include "FileOps.h"
#include "suppliers/Supplier.h"

#include <cstdio>

namespace {
constexpr const char* kPageExtension = "tif";
}

std::string GetScannedDocumentsDir()
{
    return GetExeDir() + "/Scanned Documents";
}

std::string CScannerApp::GetUserScanDir() const
{
    return m_strUserFolder.empty() ? std::string() : GetScannedDocumentsDir() + "/" + m_strUserFolder;
}

void CScannerApp::InitFolders()
{
    // The user folder is tested here because GetUserScanDir gives empty text without one, which
    // would put the stores at "/Processed" and so on. The three paths are copies: a later change
    // of m_strUserFolder needs another call.
    const std::string root = m_strUserFolder.empty() ? GetScannedDocumentsDir() : GetUserScanDir();
    m_strProcessedDir = root + "/Processed";
    m_strUnprocessedDir = root + "/Unprocessed";
    m_strBlanksDir = root + "/Blanks";
}

std::string SupplierFolderPattern(int32_t id)
{
    // The dash closes the id: 12 gives "12-*", which does not match the folder of supplier 123.
    return std::to_string(id) + "-*";
}

std::string FindSupplierFolder(const std::string& parent, int32_t id)
{
    const std::string name = FindFirstDirectory(parent, SupplierFolderPattern(id));
    return name.empty() ? std::string() : parent + "/" + name;
}

std::string FindSupplierFolderFirstMatch(const std::string& parent, int32_t id)
{
    const std::vector<FoundFile> found = FindFiles(parent, SupplierFolderPattern(id));
    // A plain file that comes first hides a matching folder behind it, unlike in
    // FindSupplierFolder.
    if (found.empty() || !found.front().isDirectory)
        return {};
    return parent + "/" + found.front().name;
}

std::string NewSupplierFolderPath(const std::string& parent, const Supplier& supplier)
{
    return parent + "/" + std::to_string(supplier.NAID) + "-" + supplier.GetFolderName();
}

std::string FindOrCreateSupplierFolder(const std::string& parent, const Supplier& supplier)
{
    // Searching by id first keeps a renamed supplier in its old folder instead of starting a
    // second one.
    std::string folder = FindSupplierFolder(parent, supplier.NAID);
    if (!folder.empty())
        return folder;
    folder = NewSupplierFolderPath(parent, supplier);
    return CreateFolder(folder) ? folder : std::string();
}

std::string CreateFolders(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        if (!CreateFolder(folder))
            return folder;
    return {};
}

std::string CreateStoreFolders(const CScannerApp& app, const std::string& storeDir)
{
    // Parents come before children, since each call creates one level.
    std::vector<std::string> folders{GetScannedDocumentsDir()};
    if (!app.GetUserFolderName().empty())
        folders.push_back(app.GetUserScanDir());
    folders.push_back(storeDir);
    return CreateFolders(folders);
}

std::string MakeBatchTimeStamp(const std::tm& local)
{
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give "2024-03". ReadPageDate takes
    // the fields back by position, so their order and widths must stay.
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp;
}

std::string PageFilePath(const std::string& supplierFolder, const std::string& stamp, int counter)
{
    char number[16];
    // 7 gives "007"; 1000 keeps four digits and then sorts before "999" as text.
    std::snprintf(number, sizeof number, "%03d", counter);
    return supplierFolder + "/" + stamp + "-" + number + "." + kPageExtension;
}

std::string TempScanFilePath()
{
    return GetScannedDocumentsDir() + "/tmp." + kPageExtension;
}

std::string BatchFilePattern(const std::string& stamp)
{
    return stamp + "-*." + kPageExtension;
}

std::vector<std::string> ListPageFiles(const std::string& folder)
{
    std::vector<std::string> pages;
    for (const FoundFile& f : FindFiles(folder, std::string("*.") + kPageExtension))
        if (!f.isDirectory)
            pages.push_back(f.name);
    return pages;
}

bool IsValidInvoiceId(const std::string& id)
{
    if (id.empty() || id.find_first_of("/\\") != std::string::npos)
        return false;
    // Dots alone would name the folder itself or its parent; "..a" passes.
    return id.find_first_not_of('.') != std::string::npos;
}

std::string EmailFolderPath(const std::string& invoiceFolder)
{
    return invoiceFolder + "/Email";
}

std::string EmailCopyPath(const std::string& invoiceFolder, const std::string& fileName)
{
    return EmailFolderPath(invoiceFolder) + "/" + fileName;
}

std::string DeletedFolderPath(const std::string& pageFolder)
{
    return pageFolder + "/Deleted";
}

std::string DeletedCopyPath(const std::string& pageFolder, const std::string& fileName, int number)
{
    std::string name = fileName;
    if (number > 1) {
        // The number goes before the last dot: "a.b.tif" with 2 becomes "a.b (2).tif". A name
        // without a dot gets it at the end.
        const size_t dot = name.rfind('.');
        name.insert(dot == std::string::npos ? name.size() : dot, " (" + std::to_string(number) + ")");
    }
    return DeletedFolderPath(pageFolder) + "/" + name;
}

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    // Both "x.tif" and "/x.tif" give empty text.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
