/*
 * Checks how CxImage saves and loads TIFF pages, both by reloading them and by reading the tags
 * directly with libtiff. Compression follows from bit depth and codec option: Group 4 for one bit,
 * LZW for grey, JPEG for 24-bit colour, and LZW wherever the tests set option 5. Further tests
 * cover failures: corrupt, truncated and oversized files, a named pipe, impossible paths and empty
 * images. They also fix when the file name is recorded, since Load and Save differ there. Each
 * fixture test works in its own temporary folder.
 */
#include "CxImage.h"
#include "NamedPipePage.h"
#include "PageFixtures.h"
#include "Raster.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Returns UTF-8, whereas CxImage takes its paths as CP1252, so names passed here should stay
// ASCII, where the two agree.
std::string PathIn(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

qint64 FileSize(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).size();
}

// A file that cannot be opened reads as empty, and two such files would compare equal, so callers
// assert that the saves succeeded first.
QByteArray FileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tags as libtiff itself reads them back.
struct TiffLayout {
    uint32_t width = 0, height = 0, strips = 0, rowsPerStrip = 0;
    uint16_t bitsPerSample = 0, samples = 0, compression = 0, photometric = 0, fillOrder = 0, predictor = 0;
    uint16_t resolutionUnit = 0;
    float xResolution = 0, yResolution = 0;
};

// If the file cannot be opened, every field stays zero and the caller's expectations fail on that.
TiffLayout ReadLayout(const std::string& path)
{
    TiffLayout layout;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return layout;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height);
    // The Defaulted calls supply the TIFF default when a tag is absent; the plain ones leave the
    // zero. These are variadic calls, so each field must have exactly the width libtiff expects
    // for its tag.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &layout.rowsPerStrip);
    layout.strips = TIFFNumberOfStrips(tif);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &layout.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &layout.fillOrder);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &layout.predictor);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &layout.resolutionUnit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &layout.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &layout.yResolution);
    TIFFClose(tif);
    return layout;
}

// Bit depth is not compared, so tests that care about it check GetBpp themselves.
bool SamePixels(const CxImage& a, const CxImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.ToQImage() == b.ToQImage();
}

class TiffTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QTemporaryDir m_dir;
};

TEST_F(TiffTest, TextPageRoundTripsThroughGroup4BitExact)
{
    const CxImage page = TextPage();
    ASSERT_TRUE(page.IsValid());
    const std::string first = PathIn(m_dir, "first.tif");
    // Save records the path in the object, so it works on a copy and the const page stays as the
    // reference.
    CxImage saved(page);
    ASSERT_TRUE(saved.Save(first));
    EXPECT_EQ(saved.GetFileName(), first);

    CxImage loaded(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(loaded.Load(first));
    EXPECT_EQ(loaded.GetBpp(), 1u);
    EXPECT_EQ(loaded.GetWidth(), uint32_t(kA4Width300));
    EXPECT_EQ(loaded.GetHeight(), uint32_t(kA4Height300));
    EXPECT_EQ(loaded.GetXDPI(), 300u);
    EXPECT_EQ(loaded.GetYDPI(), 300u);
    EXPECT_TRUE(SamePixels(page, loaded));

    // Saving the loaded page again gives the same bytes: nothing drifts between generations.
    const std::string second = PathIn(m_dir, "second.tif");
    ASSERT_TRUE(loaded.Save(second));
    EXPECT_EQ(FileBytes(first), FileBytes(second));
}

TEST_F(TiffTest, OneBitPagesAreGroup4MinIsWhiteInOneStrip)
{
    CxImage page = TextPage();
    const std::string path = PathIn(m_dir, "page.tif");
    ASSERT_TRUE(page.Save(path));
    const TiffLayout layout = ReadLayout(path);
    EXPECT_EQ(layout.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(layout.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(layout.fillOrder, FILLORDER_MSB2LSB);
    EXPECT_EQ(layout.bitsPerSample, 1);
    EXPECT_EQ(layout.samples, 1);
    EXPECT_EQ(layout.strips, 1u);
    // One strip means that its row count is the whole page height.
    EXPECT_EQ(layout.rowsPerStrip, uint32_t(kA4Height300));
    EXPECT_EQ(layout.resolutionUnit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(layout.xResolution, 300.0f);
    EXPECT_FLOAT_EQ(layout.yResolution, 300.0f);

    // MinIsWhite read back by libtiff: the top-left corner is paper, so its bit is 0.
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    // Scanline 0 is the top row, and its first byte holds the eight leftmost pixels.
    ASSERT_GE(TIFFReadScanline(tif, row.data(), 0, 0), 0);
    EXPECT_EQ(row[0], 0);
    TIFFClose(tif);
}

// The scanner calls a page blank when its saved file is under 6144 bytes.
TEST_F(TiffTest, BlankPageRuleHoldsForBlankAndFailsForTextPage)
{
    const std::string blankPath = PathIn(m_dir, "blank.tif");
    const std::string textPath = PathIn(m_dir, "text.tif");
    CxImage blank = BlankPage();
    CxImage text = TextPage();
    ASSERT_TRUE(blank.Save(blankPath));
    ASSERT_TRUE(text.Save(textPath));
    const qint64 blankSize = FileSize(blankPath);
    const qint64 textSize = FileSize(textPath);
    // A white row below another white row takes one bit in Group 4, so 3508 rows need about 439
    // bytes; the header and tags make up the rest.
    EXPECT_GT(blankSize, 500);
    EXPECT_LT(blankSize, 800) << "a blank A4 page in one Group 4 strip is about 640 bytes";
    EXPECT_LT(blankSize, 6144);
    EXPECT_GE(textSize, 6144);
}

TEST_F(TiffTest, BothPaletteOrdersSaveToTheSameFile)
{
    const QImage mono = TextPageImage().copy(0, 0, 600, 400);
    // The same picture with its palette entries in opposite order, so the stored bits differ too.
    // Saving has to bring both to MinIsWhite for the files to match byte for byte.
    const std::vector<uint8_t> blackFirst = PackedDibFromMono(mono, true, true, 11811);
    const std::vector<uint8_t> whiteFirst = PackedDibFromMono(mono, false, true, 11811);
    CxImage a(CXIMAGE_FORMAT_TIF), b(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(a.CreateFromHANDLE(blackFirst.data(), blackFirst.size()));
    ASSERT_TRUE(b.CreateFromHANDLE(whiteFirst.data(), whiteFirst.size()));
    const std::string pathA = PathIn(m_dir, "a.tif");
    const std::string pathB = PathIn(m_dir, "b.tif");
    ASSERT_TRUE(a.Save(pathA));
    ASSERT_TRUE(b.Save(pathB));
    EXPECT_EQ(FileBytes(pathA), FileBytes(pathB));
}

// One row of the table below: the image and option to save with, and the tags expected in the
// file. Option 0 leaves the choice to the bit depth, and 5 asks for LZW.
struct LzwCase {
    const char* name;
    uint32_t bpp;
    uint32_t codecOption;
    uint16_t compression;
    uint16_t photometric;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of LzwCase;
// otherwise failures print the raw bytes of the struct.
void PrintTo(const LzwCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adds just the parameter interface, because TiffTest already derives from Test and TestWithParam
// would bring in a second Test base.
class TiffLosslessTest : public TiffTest, public ::testing::WithParamInterface<LzwCase> {};

TEST_P(TiffLosslessTest, RoundTripsBitExact)
{
    const LzwCase& c = GetParam();
    // An odd width exercises the padding at the end of each row.
    CxImage image = RandomImage(37, 23, c.bpp, 1234 + c.bpp);
    image.SetCodecOption(c.codecOption);
    // Different values for the two axes, so that swapped tags would be noticed.
    image.SetXDPI(200);
    image.SetYDPI(100);
    const std::string path = PathIn(m_dir, "lossless.tif");
    ASSERT_TRUE(image.Save(path));

    const TiffLayout layout = ReadLayout(path);
    EXPECT_EQ(layout.compression, c.compression);
    EXPECT_EQ(layout.photometric, c.photometric);
    EXPECT_FLOAT_EQ(layout.xResolution, 200.0f);
    EXPECT_FLOAT_EQ(layout.yResolution, 100.0f);

    CxImage loaded(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(loaded.Load(path));
    // 32-bit images are stored as three-channel RGB and come back with 24 bits. The pixel
    // comparison below must still hold, so ToQImage has to give both depths the same format.
    EXPECT_EQ(loaded.GetBpp(), c.bpp == 32 ? 24u : c.bpp);
    EXPECT_EQ(loaded.GetXDPI(), 200u);
    EXPECT_EQ(loaded.GetYDPI(), 100u);
    EXPECT_TRUE(SamePixels(image, loaded));
}

// The 24 and 32-bit rows need option 5, as plain 24-bit colour goes out as lossy JPEG. The lambda
// turns each name into a test name, so names must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Depths, TiffLosslessTest,
    ::testing::Values(LzwCase{"Bilevel_G4", 1, 0, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE},
                      LzwCase{"Bilevel_LZW", 1, 5, COMPRESSION_LZW, PHOTOMETRIC_MINISWHITE},
                      LzwCase{"Grey4_LZW", 4, 0, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK},
                      LzwCase{"Grey8_LZW", 8, 0, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK},
                      LzwCase{"Rgb24_LZW", 24, 5, COMPRESSION_LZW, PHOTOMETRIC_RGB},
                      LzwCase{"Rgb32_LZW", 32, 5, COMPRESSION_LZW, PHOTOMETRIC_RGB}),
    [](const ::testing::TestParamInfo<LzwCase>& info) { return std::string(info.param.name); });

TEST_F(TiffTest, TrueColourIsJpegAndComesBackClose)
{
    CxImage image(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(image.Create(64, 48, 24));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.BlendPixelColor(x, y, qRgb(x * 4, y * 5, 128), 1.0f);
    const std::string path = PathIn(m_dir, "colour.tif");
    ASSERT_TRUE(image.Save(path));
    const TiffLayout layout = ReadLayout(path);
    EXPECT_EQ(layout.compression, COMPRESSION_JPEG);
    EXPECT_EQ(layout.samples, 3);

    CxImage loaded(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(loaded.Load(path));
    ASSERT_EQ(loaded.GetBpp(), 24u);
    int worst = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb a = image.GetPixelColor(x, y);
            const QRgb b = loaded.GetPixelColor(x, y);
            // Keeps the largest difference in any channel over the whole picture, so one bad pixel
            // is enough to fail and cannot be hidden by an average.
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 12);
}

TEST_F(TiffTest, PaletteImageKeepsItsColours)
{
    // A copy reduced to the standard palette is no grey ramp: it goes out with a colour map.
    CxImage image = RandomImage(19, 11, 24, 77);
    ASSERT_TRUE(image.DecreaseBpp(8));
    // LZW keeps the palette indices exact, so the reloaded picture can be compared bit for bit
    // with the reduced image.
    image.SetCodecOption(5);
    const std::string path = PathIn(m_dir, "palette.tif");
    ASSERT_TRUE(image.Save(path));
    const TiffLayout layout = ReadLayout(path);
    EXPECT_EQ(layout.compression, COMPRESSION_LZW);
    EXPECT_EQ(layout.photometric, PHOTOMETRIC_PALETTE);
    EXPECT_EQ(layout.bitsPerSample, 8);
    CxImage loaded(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.GetBpp(), 8u);
    EXPECT_TRUE(SamePixels(image, loaded));
}

TEST_F(TiffTest, EncodeWritesIntoTheCallersFile)
{
    CxImage page = BlankPage();
    const std::string path = PathIn(m_dir, "encoded.tif");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(page.Encode(file));
    // The caller still owns the file after Encode. Closing it here shows that it was left open,
    // and flushes the data before the load below.
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_TRUE(page.GetFileName().empty()) << "Encode records no path";
    CxImage loaded(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_TRUE(SamePixels(page, loaded));
}

TEST_F(TiffTest, LoadRecordsThePathEvenWhenDecodingFails)
{
    const std::string missing = PathIn(m_dir, "missing.tif");
    const std::string corrupt = PathIn(m_dir, "corrupt.tif");
    QFile file(QString::fromStdString(corrupt));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is explicit because the text contains a zero byte. The first four bytes are a
    // valid little-endian TIFF header, but the next four, "garb", are then read as a directory
    // offset of over 1.6 billion, far past the end.
    file.write("II*\0garbage that is no directory", 32);
    file.close();

    for (const std::string& path : {missing, corrupt}) {
        // Starts from a valid image, so the checks below show that a failed load drops the old
        // pixels as well.
        CxImage image = RandomImage(16, 8, 1, 2);
        EXPECT_FALSE(image.Load(path)) << path;
        EXPECT_EQ(image.GetFileName(), path);
        EXPECT_FALSE(image.IsValid()) << "a failed load leaves an empty image";
        EXPECT_EQ(image.GetWidth(), 0u);
    }
}

// A white 1-bit page in Group 4: a few bytes a row, whatever the width.
void WriteBlankGroup4(const std::string& path, uint32_t width, uint32_t height)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // Rows are rounded up to whole bytes: 4961 pixels take 621. Zero bits are white under
    // MinIsWhite.
    std::vector<uint8_t> row((width + 7) / 8, 0);
    for (uint32_t y = 0; y < height; ++y)
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
    TIFFClose(tif);
}

TEST_F(TiffTest, APageLargerThanAnyScanIsRefusedLikeAnUnreadableOne)
{
    // 60000 x 28000 at one bit: 210 MB of pixels from a file of some 60 KB.
    const std::string bomb = PathIn(m_dir, "bomb.tif");
    WriteBlankGroup4(bomb, 60000, 28000);
    // The file itself is small, so the refusal has to come from the dimensions it declares and not
    // from its size on disk.
    ASSERT_LT(FileSize(bomb), 100 * 1024);
    CxImage image = RandomImage(16, 8, 1, 2);
    EXPECT_FALSE(image.Load(bomb));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetFileName(), bomb);

    const std::string page = PathIn(m_dir, "page.tif");
    WriteBlankGroup4(page, 4961, 7016);  // A4 at 600 dpi
    // Reuses the object whose load was just refused, so a failure must not stop later loads.
    EXPECT_TRUE(image.Load(page));
    EXPECT_EQ(image.GetHeight(), 7016u);
}

TEST(LargestScanTest, AnA3PageAt600DpiIn24BitsIsTheLargest)
{
    // In bytes of pixels, 7016 x 9921 at 24 bits is about 208.8 million and fits, while 7016 x
    // 9970 is about 209.8 million and does not. The limit is on the total, not on either side:
    // 60000 x 27000 at one bit is 202.5 million and fits. The last row has a product beyond 64
    // bits, which must not wrap round into a size that fits.
    struct Case {
        uint32_t width, height, bpp;
        bool fits;
    } cases[] = {
        {7016, 9921, 24, true},   {7016, 9970, 24, false}, {7100, 9921, 24, false}, {7016, 9921, 32, false},
        {9921, 7016, 24, true},   {4961, 7016, 1, true},   {60000, 60000, 1, false}, {60000, 27000, 1, true},
        {60000, 28000, 1, false}, {1, 1, 1, true},         {0xFFFFFFFFu, 0xFFFFFFFFu, 32, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitsLargestScan(c.width, c.height, c.bpp), c.fits) << c.width << " x " << c.height << " x " << c.bpp;
}

TEST_F(TiffTest, ANamedPipeUnderAPageNameFailsToLoadWithoutBlocking)
{
    const std::string path = PathIn(m_dir, "pipe.tif");
    const NamedPipePage pipe(path);
    ASSERT_TRUE(pipe.Created());
    // A plain blocking open of a pipe for reading waits until a writer appears. Each format is
    // tried, including the unknown one, since none of them may hang on the way to its decoder.
    for (uint32_t type : {uint32_t(CXIMAGE_FORMAT_TIF), uint32_t(CXIMAGE_FORMAT_BMP), uint32_t(CXIMAGE_FORMAT_UNKNOWN)}) {
        CxImage image(type);
        EXPECT_FALSE(image.Load(path, type));
        EXPECT_FALSE(image.IsValid());
    }
    // Asked after all three loads, because a load that returned false may still have been held up
    // first.
    EXPECT_FALSE(pipe.ReaderWasStuck());
}

TEST_F(TiffTest, TruncatedPageFailsToLoad)
{
    CxImage page = TextPage();
    const std::string path = PathIn(m_dir, "page.tif");
    ASSERT_TRUE(page.Save(path));
    QFile file(QString::fromStdString(path));
    // Half a page must count as a failure, not load as a partial picture; the path is recorded all
    // the same.
    ASSERT_TRUE(file.resize(FileSize(path) / 2));
    CxImage loaded(CXIMAGE_FORMAT_TIF);
    EXPECT_FALSE(loaded.Load(path));
    EXPECT_EQ(loaded.GetFileName(), path);
}

TEST_F(TiffTest, FailedSaveKeepsTheRecordedPathAndLeavesNoFile)
{
    CxImage page = BlankPage();
    const std::string good = PathIn(m_dir, "good.tif");
    ASSERT_TRUE(page.Save(good));
    const std::string impossible = PathIn(m_dir, "no such folder/page.tif");
    // The folder does not exist, so nothing can be written. Unlike Load, Save changes the recorded
    // path on success alone, and the earlier good path must survive.
    EXPECT_FALSE(page.Save(impossible));
    EXPECT_EQ(page.GetFileName(), good);

    CxImage empty(CXIMAGE_FORMAT_TIF);
    const std::string emptyPath = PathIn(m_dir, "empty.tif");
    EXPECT_FALSE(empty.Save(emptyPath));
    // Saving an empty image must not leave a zero-length or partial file behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(emptyPath)));
}

TEST_F(TiffTest, PathsAreCp1252AndFileNamesUtf8)
{
    CxImage page = BlankPage();
    // The temporary folder's name is plain ASCII, the same in both encodings.
    const std::string cp1252 = m_dir.path().toStdString() + "/Cr\xE8me.tif";
    ASSERT_TRUE(page.Save(cp1252));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Cr\u00E8me.tif"))));
    CxImage loaded(CXIMAGE_FORMAT_TIF);
    EXPECT_TRUE(loaded.Load(cp1252));
    // The recorded name stays in CP1252, exactly as passed in, so it can be handed back to Save or
    // Load.
    EXPECT_EQ(loaded.GetFileName(), cp1252);
}

}  // namespace
