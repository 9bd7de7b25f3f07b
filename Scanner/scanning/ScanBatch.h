#pragma once

#include "CxImage.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

// One scan batch's page files: every transferred page is saved as Scanned Documents/tmp.tif
// (G4 for 1-bit pages), sorted by that file's size into a blank or a document page, and moved
// under the batch's time-stamp and its own counter into the supplier's Blanks or Unprocessed
// folder. A page is never lost: until the move it lies as tmp.tif (set apart as "tmp recovered N.tif"
// before the next page is saved there), afterwards under its name. A page that cannot be written,
// or finds no room in its folder, is kept nowhere: no part of it is left, and the batch must end.
class ScanBatch {
public:
    // A saved page file below this many bytes holds a blank page.
    static constexpr long long kBlankPageLimit = 6144;

    struct StoredPage {
        bool blank = false;
        // Where the page file lies now (its target, unless it could not be moved there).
        std::string path;
        // A document page as loaded back from its file; null for a blank page.
        std::unique_ptr<CxImage> image;
        // The system's error number when the page could not be stored: it is neither counted nor
        // kept then. 0 for a stored page.
        int error = 0;
    };

    // Empties the batch fields and both counters.
    void Reset();
    // Stamps the batch from one reading of the local clock.
    void Stamp(const std::tm& local);

    // Stores one transferred page (a packed device-independent bitmap).
    StoredPage StorePage(const void* packedDib, size_t size);

    // "<folder>/<stamp>-*.tif": the page files of this batch in its two folders.
    std::string DocumentsPattern() const;
    std::string BlanksPattern() const;

    std::string m_strBatchTime;
    std::string m_strUnprocessedFolder;
    std::string m_strBlanksFolder;
    int32_t m_nDocCount = 0;
    int32_t m_nBlankCount = 0;

private:
    StoredPage FileSavedPage(long long size);
    std::string KeepUnmovedPage(const std::string& target, bool blank);
};

// Bytes of a file, or -1 when it cannot be opened (cp1252 path).
long long SizeOfFile(const std::string& path);
