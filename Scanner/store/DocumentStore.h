#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CScannerApp;
struct Supplier;

// The folder tree of scanned pages next to the program. Paths are cp1252 and join with '/'.

// <program folder>/Scanned Documents
std::string GetScannedDocumentsDir();

// "%d-*": the search pattern of a supplier's folder, whatever its name now.
std::string SupplierFolderPattern(int32_t id);
// The first folder among the supplier's matches in parent (full path), or empty text.
std::string FindSupplierFolder(const std::string& parent, int32_t id);
// The first match only, when it is a folder (full path), or empty text.
std::string FindSupplierFolderFirstMatch(const std::string& parent, int32_t id);
// parent/<id>-<folder name>
std::string NewSupplierFolderPath(const std::string& parent, const Supplier& supplier);
// The supplier's folder in parent: found, else created. Empty text when it cannot be created.
std::string FindOrCreateSupplierFolder(const std::string& parent, const Supplier& supplier);

// Creates the folders in order, one level each; the first that does not exist afterwards,
// or empty text when all exist.
std::string CreateFolders(const std::vector<std::string>& folders);
// CreateFolders of the way down to one of the app's store folders: Scanned Documents, the -N
// sub-folder when there is one, then storeDir.
std::string CreateStoreFolders(const CScannerApp& app, const std::string& storeDir);

// "2024-03-05 09-07-03" for the local time of a batch.
std::string MakeBatchTimeStamp(const std::tm& local);
// <supplier folder>/<stamp>-<counter, three digits>.tif
std::string PageFilePath(const std::string& supplierFolder, const std::string& stamp, int counter);
// Scanned Documents/tmp.tif, also with -N
std::string TempScanFilePath();
// "<stamp>-*.tif": the pages of one batch in a supplier folder
std::string BatchFilePattern(const std::string& stamp);
// Page files directly inside folder (*.tif, folders left out), in directory order.
std::vector<std::string> ListPageFiles(const std::string& folder);

// An invoice id must be one folder name: not empty, no '/' or '\', not dots only.
bool IsValidInvoiceId(const std::string& id);
// <invoice folder>/Email
std::string EmailFolderPath(const std::string& invoiceFolder);
// <invoice folder>/Email/<file name>
std::string EmailCopyPath(const std::string& invoiceFolder, const std::string& fileName);
// <page folder>/Deleted
std::string DeletedFolderPath(const std::string& pageFolder);
// <page folder>/Deleted/<file name>; from number 2 on "<name> (<number>).tif", the names a copy
// takes when other files already hold the ones before it.
std::string DeletedCopyPath(const std::string& pageFolder, const std::string& fileName, int number = 1);

// The file-name part of a path (after its last '/').
std::string FileNameOf(const std::string& path);
// The folder part of a path (before its last '/').
std::string FolderOf(const std::string& path);
