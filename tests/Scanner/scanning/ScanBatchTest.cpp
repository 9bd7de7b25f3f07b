/*
 * Hands made-up pages to ScanBatch::StorePage and checks the result both in the returned
 * StoredPage and on disk. A page is first written as tmp.tif in the scanned documents folder; the
 * size of that file decides whether it is blank, and it then moves to the supplier's folder under
 * Unprocessed or Blanks, each with its own counter. The other tests put something in the way of
 * these steps: a name already taken, a tmp.tif left behind, a full disk. The batch's folders and
 * time must be set before the first page, as the fixture does.
 */
#include "scanning/ScanBatch.h"

#include "BoxRecorder.h"
#include "FileOps.h"
#include "FolderLook.h"
#include "PageFixtures.h"
#include "PrivateMounts.h"
#include "TempProgramFolder.h"
#include "store/DocumentStore.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {
// 300 dots per inch in the unit of a DIB header: 300 / 0.0254 = 11811.02, cut to a whole number.
constexpr int32_t kPelsPerMeter300 = 11811;

std::vector<uint8_t> TextPageDib()
{
    return PackedDibFromMono(TextPageImage(), true, true, kPelsPerMeter300);
}

std::vector<uint8_t> BlankPageDib()
{
    QImage white(kA4Width300, kA4Height300, QImage::Format_Mono);
    white.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // In a mono image this fills with colour index 1, white in the table above. Such an even page
    // compresses to a file below the blank limit.
    white.fill(1);
    return PackedDibFromMono(white, true, true, kPelsPerMeter300);
}

class ScanBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSupplierFolders();
        m_batch.m_strUnprocessedFolder = GetScannedDocumentsDir() + "/Unprocessed/7-Acme";
        m_batch.m_strBlanksFolder = GetScannedDocumentsDir() + "/Blanks/7-Acme";
        // A fixed time makes the file names predictable: the time, a dash, a three-digit counter
        // and .tif.
        m_batch.m_strBatchTime = "2026-12-17 09-05-03";
    }

    // Kept apart from SetUp because a disk mounted over these folders hides them, and they must
    // then be made again.
    void MakeSupplierFolders()
    {
        m_folder.MakeFolder("Scanned Documents/Unprocessed/7-Acme");
        m_folder.MakeFolder("Scanned Documents/Blanks/7-Acme");
    }

    ScanBatch::StoredPage Store(const std::vector<uint8_t>& dib) { return m_batch.StorePage(dib.data(), dib.size()); }

    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    ScanBatch m_batch;
};

TEST(ScanBatchRule, BlankBelowSixKilobytes)
{
    // Together the two checks pin the limit to exactly 6144 bytes: 6143 is still blank, 6144 no
    // longer is.
    EXPECT_LT(6143, ScanBatch::kBlankPageLimit);
    EXPECT_FALSE(6144 < ScanBatch::kBlankPageLimit);
}

TEST_F(ScanBatchTest, MixedPagesLandUnderSeparateCounters)
{
    // Blank and text pages alternate, so a shared counter would show: the four pages must be
    // numbered 001, 001, 002, 002, not 001 to 004.
    const std::vector<uint8_t> text = TextPageDib(), blank = BlankPageDib();
    const ScanBatch::StoredPage first = Store(blank);
    const ScanBatch::StoredPage second = Store(text);
    const ScanBatch::StoredPage third = Store(blank);
    const ScanBatch::StoredPage fourth = Store(text);

    EXPECT_TRUE(first.blank);
    // Blank pages come back without an image, so a caller must check for null before using it.
    EXPECT_EQ(first.image, nullptr);
    EXPECT_FALSE(second.blank);
    ASSERT_NE(second.image, nullptr);
    EXPECT_EQ(second.image->GetWidth(), uint32_t(kA4Width300));
    EXPECT_EQ(second.image->GetBpp(), 1u);
    EXPECT_EQ(second.image->GetFileName(), m_batch.m_strUnprocessedFolder + "/2026-12-17 09-05-03-001.tif");
    EXPECT_EQ(fourth.path, m_batch.m_strUnprocessedFolder + "/2026-12-17 09-05-03-002.tif");
    EXPECT_EQ(third.path, m_batch.m_strBlanksFolder + "/2026-12-17 09-05-03-002.tif");
    EXPECT_EQ(m_batch.m_nDocCount, 2);
    EXPECT_EQ(m_batch.m_nBlankCount, 2);

    EXPECT_LT(SizeOfFile(first.path), ScanBatch::kBlankPageLimit);
    EXPECT_GE(SizeOfFile(second.path), ScanBatch::kBlankPageLimit);
    EXPECT_TRUE(m_folder.Exists("Scanned Documents/Blanks/7-Acme/2026-12-17 09-05-03-001.tif"));
    EXPECT_FALSE(m_folder.Exists("Scanned Documents/tmp.tif"));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(ScanBatchTest, PageLoadedBackIsTheScannedPage)
{
    const QImage picture = TextPageImage();
    const std::vector<uint8_t> dib = PackedDibFromMono(picture, true, true, kPelsPerMeter300);
    const ScanBatch::StoredPage page = Store(dib);
    ASSERT_NE(page.image, nullptr);
    // The reference is decoded straight from the same DIB, without passing through a file.
    CxImage scanned(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(scanned.CreateFromHANDLE(dib.data(), dib.size()));
    // A sparse grid is enough and far quicker than the millions of pixels of a whole page. As 31
    // is odd, the sampled columns still fall on all eight bit positions of a byte.
    for (int32_t y = 0; y < int32_t(kA4Height300); y += 97)
        for (int32_t x = 0; x < int32_t(kA4Width300); x += 31)
            ASSERT_EQ(page.image->GetPixelColor(x, y), scanned.GetPixelColor(x, y)) << x << "," << y;
}

TEST_F(ScanBatchTest, FailedMoveKeepsThePageApartAndGoesOn)
{
    // Takes the name the first page is about to get; the move must fail rather than replace it.
    m_folder.WriteFile("Scanned Documents/Unprocessed/7-Acme/2026-12-17 09-05-03-001.tif", "older page");
    const std::vector<uint8_t> text = TextPageDib();
    const ScanBatch::StoredPage first = Store(text);
    const ScanBatch::StoredPage second = Store(text);

    const std::string temp = GetScannedDocumentsDir() + "/tmp.tif";
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              "Failed to movile " + temp + " to " + m_batch.m_strUnprocessedFolder + "/2026-12-17 09-05-03-001.tif");
    EXPECT_EQ(m_boxes.Boxes()[0].icon, BoxIcon::Plain);
    EXPECT_EQ(m_folder.ReadFile("Scanned Documents/Unprocessed/7-Acme/2026-12-17 09-05-03-001.tif"), "older page");
    // The page leaves tmp.tif for a name of its own, so that the next page can use tmp.tif again.
    EXPECT_EQ(first.path, GetScannedDocumentsDir() + "/tmp document 2026-12-17 09-05-03-001.tif");
    ASSERT_NE(first.image, nullptr);
    EXPECT_EQ(first.image->GetWidth(), uint32_t(kA4Width300));
    // The failed move has used up number 001, so the second page goes on with 002.
    EXPECT_EQ(second.path, m_batch.m_strUnprocessedFolder + "/2026-12-17 09-05-03-002.tif");
    EXPECT_GE(SizeOfFile(first.path), ScanBatch::kBlankPageLimit);
}

TEST_F(ScanBatchTest, PageLeftAsTmpByACrashIsSetApartNotReplaced)
{
    m_folder.WriteFile("Scanned Documents/tmp.tif", "page of a crashed batch");
    // With number 1 taken, the leftover page must get the next free one, 2.
    m_folder.WriteFile("Scanned Documents/tmp recovered 1.tif", "recovered before");
    const ScanBatch::StoredPage page = Store(TextPageDib());
    EXPECT_EQ(page.path, m_batch.m_strUnprocessedFolder + "/2026-12-17 09-05-03-001.tif");
    EXPECT_EQ(m_folder.ReadFile("Scanned Documents/tmp recovered 1.tif"), "recovered before");
    EXPECT_EQ(m_folder.ReadFile("Scanned Documents/tmp recovered 2.tif"), "page of a crashed batch");
    EXPECT_FALSE(m_folder.Exists("Scanned Documents/tmp.tif"));
}

// A page that cannot be written is neither counted nor kept, no part of it is left, and no box is
// shown here: the dialog ends the batch with the reason.
TEST_F(ScanBatchTest, UnsavedPageIsNeitherCountedNorKept)
{
    const struct {
        // Null stands for no mount, with a folder in the place of tmp.tif. An empty string mounts
        // the small disk over Scanned Documents itself, so tmp.tif has no room; "/Unprocessed"
        // covers only that folder, so the room runs out when the page is brought there from
        // another file system.
        const char* obstacle;
        // A small disk mounted there (below Scanned Documents), or none.
        const char* fullDisk;
        int error;
    } cases[] = {
        {"a folder named tmp.tif", nullptr, EISDIR},
        {"a full disk", "", ENOSPC},
        {"no room in the page's folder, on a disk of its own", "/Unprocessed", ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.obstacle);
        PrivateMounts mounts;
        if (!c.fullDisk) {
            m_folder.MakeFolder("Scanned Documents/tmp.tif");
        } else {
            if (!mounts.Tmpfs(GetScannedDocumentsDir() + c.fullDisk, "16k"))
                GTEST_SKIP() << mounts.WhyNot();
            // The fresh mount is empty and hides the folders made in SetUp.
            MakeSupplierFolders();
        }
        const ScanBatch::StoredPage page = Store(TextPageDib());
        EXPECT_EQ(page.error, c.error);
        EXPECT_EQ(page.image, nullptr);
        // The same batch serves all the cases, so a page counted by mistake in one would show in
        // the later ones too.
        EXPECT_EQ(m_batch.m_nDocCount + m_batch.m_nBlankCount, 0);
        EXPECT_TRUE(m_boxes.Texts().empty());
        // Clears the folder the first case made, which would otherwise block the next cases and
        // show in the listing.
        RemoveFsTree(GetScannedDocumentsDir() + "/tmp.tif");
        EXPECT_EQ(TreeBelow(GetScannedDocumentsDir()),
                  QStringList({"Blanks", "Blanks/7-Acme", "Unprocessed", "Unprocessed/7-Acme"}));
    }
}

TEST_F(ScanBatchTest, PatternsNameThisBatchOnly)
{
    // The wildcard stands only for the counter; the time before it keeps out the same supplier's
    // pages from other batches.
    EXPECT_EQ(m_batch.DocumentsPattern(), m_batch.m_strUnprocessedFolder + "/2026-12-17 09-05-03-*.tif");
    EXPECT_EQ(m_batch.BlanksPattern(), m_batch.m_strBlanksFolder + "/2026-12-17 09-05-03-*.tif");
}
}
