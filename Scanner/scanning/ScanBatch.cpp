#include "scanning/ScanBatch.h"

#include "Cp1252.h"
#include "FileOps.h"
#include "MessageBox.h"
#include "store/DocumentStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace {
// Where a page whose move failed is kept instead, so that the next page's tmp.tif does not
// replace it: beside tmp.tif, under its intended file name and its kind.
std::string UnmovedPagePath(const std::string& target, bool blank)
{
    return GetScannedDocumentsDir() + "/tmp " + (blank ? "blank " : "document ") + FileNameOf(target);
}

// A page file left as tmp.tif (by a crash, or a page that could be moved nowhere) is set apart
// under a free name before the next page is saved over it.
void SetAsideLeftoverPage()
{
    const std::string temp = TempScanFilePath();
    if (SizeOfFile(temp) < 0)
        return;
    for (int n = 1; n < 10000; ++n) {
        if (MoveNoReplace(temp, GetScannedDocumentsDir() + "/tmp recovered " + std::to_string(n) + ".tif"))
            return;
    }
}

bool NoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

std::string FormatMoveFailure(const std::string& from, const std::string& to)
{
    std::string text = "Failed to movile %s to %s";
    const size_t first = text.find("%s");
    text.replace(first, 2, from);
    text.replace(text.find("%s", first + from.size()), 2, to);
    return text;
}
}

long long SizeOfFile(const std::string& path)
{
    struct stat info {};
    if (stat(ToFsName(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

void ScanBatch::Reset()
{
    m_strBatchTime.clear();
    m_strUnprocessedFolder.clear();
    m_strBlanksFolder.clear();
    m_nDocCount = 0;
    m_nBlankCount = 0;
}

void ScanBatch::Stamp(const std::tm& local)
{
    m_strBatchTime = MakeBatchTimeStamp(local);
}

std::string ScanBatch::DocumentsPattern() const
{
    return m_strUnprocessedFolder + "/" + BatchFilePattern(m_strBatchTime);
}

std::string ScanBatch::BlanksPattern() const
{
    return m_strBlanksFolder + "/" + BatchFilePattern(m_strBatchTime);
}

ScanBatch::StoredPage ScanBatch::StorePage(const void* packedDib, size_t size)
{
    CxImage page(CXIMAGE_FORMAT_TIF);
    page.CreateFromHANDLE(packedDib, size);
    SetAsideLeftoverPage();
    // The save is atomic: the size read below is that of this page's complete, closed file, and a
    // failed save leaves nothing.
    StoredPage unsaved;
    unsaved.error = page.SaveError(TempScanFilePath(), CXIMAGE_FORMAT_TIF);
    if (unsaved.error != 0)
        return unsaved;
    return FileSavedPage(SizeOfFile(TempScanFilePath()));
}

ScanBatch::StoredPage ScanBatch::FileSavedPage(long long size)
{
    StoredPage stored;
    stored.blank = size < kBlankPageLimit;
    int32_t& counter = stored.blank ? m_nBlankCount : m_nDocCount;
    const std::string target =
        PageFilePath(stored.blank ? m_strBlanksFolder : m_strUnprocessedFolder, m_strBatchTime, counter + 1);
    const int error = MoveNoReplaceError(TempScanFilePath(), target);
    if (NoRoom(error)) {
        // Set apart it would only keep the disk full: the batch ends at this page.
        DeleteFile(TempScanFilePath());
        stored.error = error;
        return stored;
    }
    ++counter;
    stored.path = error == 0 ? target : KeepUnmovedPage(target, stored.blank);
    if (!stored.blank) {
        stored.image = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
        stored.image->Load(stored.path, CXIMAGE_FORMAT_TIF);
    }
    return stored;
}

// Where the page file had to stay when it could not be moved to its target.
std::string ScanBatch::KeepUnmovedPage(const std::string& target, bool blank)
{
    const std::string temp = TempScanFilePath();
    ShowBox(FormatMoveFailure(temp, target), BoxIcon::Plain, BoxButtons::Ok);
    const std::string kept = UnmovedPagePath(target, blank);
    return MoveNoReplace(temp, kept) ? kept : temp;
}
