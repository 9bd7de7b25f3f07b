/*
 * Loads the first page of a TIFF file into a raster and encodes a raster as a one-page TIFF, both
 * through libtiff. On loading, ReadPage looks at the tags and chooses between direct scanline
 * reading, for indexed and plain RGB pages, and libtiff's own RGBA rendering for the rest. On
 * saving, WritePage sets the tags that suit the depth and feeds the rows to an encoder whose
 * output collects in a MemoryFile, which goes to the caller's file only once the page is complete.
 * Tag order matters on that path, since strip sizes and codec settings depend on tags set earlier.
 */
#include "TiffCodec.h"

#include "FileOps.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// libtiff reports to stderr by default; a failed load or save is reported by our result instead.
int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list)
{
    // A non-zero result tells libtiff that the message is dealt with, so its global handler is not
    // called as well.
    return 1;
}

// Owns the options that carry the silent handlers into an open call. Copying is deleted because
// two owners would free the same options twice.
class QuietOptions {
public:
    QuietOptions() : m_options(TIFFOpenOptionsAlloc())
    {
        TIFFOpenOptionsSetErrorHandlerExtR(m_options, IgnoreMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(m_options, IgnoreMessage, nullptr);
    }
    ~QuietOptions() { TIFFOpenOptionsFree(m_options); }
    QuietOptions(const QuietOptions&) = delete;
    QuietOptions& operator=(const QuietOptions&) = delete;
    TIFFOpenOptions* get() const { return m_options; }

private:
    TIFFOpenOptions* m_options;
};

// Closing also closes the descriptor, or calls the client's close procedure, that the handle was
// opened with.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// --- client procedures writing into memory ---
// libtiff seeks to the end before every strip it appends; on a file each of those is a flush and
// a few system calls. The page is put together in memory and written out in one go instead.

struct MemoryFile {
    // The position may lie beyond the end after a seek; the next write then fills the gap with
    // zeros.
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

MemoryFile& AsMemory(thandle_t handle)
{
    return *static_cast<MemoryFile*>(handle);
}

// Gives what is left when less than the requested size remains: at position 90 of 100 bytes, a
// request for 20 returns 10.
tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size)
{
    MemoryFile& file = AsMemory(handle);
    const size_t count = std::min(size_t(size), file.bytes.size() - std::min(file.position, file.bytes.size()));
    std::memcpy(buffer, file.bytes.data() + file.position, count);
    file.position += count;
    return tmsize_t(count);
}

// Overwrites inside the existing bytes and grows the vector only for the part beyond them: 8 bytes
// written at position 96 of 100 make it 104 long. libtiff needs the overwriting to go back and
// fill in offsets.
tmsize_t MemoryWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    MemoryFile& file = AsMemory(handle);
    const size_t end = file.position + size_t(size);
    if (end > file.bytes.size())
        file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, buffer, size_t(size));
    file.position = end;
    return size;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile& file = AsMemory(handle);
    const uint64_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.bytes.size() : 0;
    // The offset type is unsigned, so a negative offset arrives wrapped and the addition wraps it
    // back: position 100 with -20 gives 80. A target before the start becomes a huge number and
    // fails the limit below.
    const uint64_t target = base + offset;
    if (target > (uint64_t(1) << 32))
        return toff_t(-1);  // a classic TIFF stays under 4 GiB
    file.position = size_t(target);
    return target;
}

// Nothing to release: the bytes belong to WriteTiff, which still needs them after the handle is
// closed.
int MemoryClose(thandle_t)
{
    return 0;
}

toff_t MemorySize(thandle_t handle)
{
    return AsMemory(handle).bytes.size();
}

// Returning 0 says that mapping is not available, so libtiff uses the read procedure.
int NoMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void NoUnmap(thandle_t, void*, toff_t) {}

// --- reading ---

uint32_t DpiFromTag(TIFF* tif, ttag_t tag, uint16_t unit)
{
    // The result 0 stands for a missing or unusable value. The checks on zero, NaN, infinity and
    // range come before the conversion to an integer.
    float value = 0;
    if (!TIFFGetField(tif, tag, &value) || !(value > 0) || !std::isfinite(value))
        return 0;
    // Dots per centimetre become dots per inch: 118.11 * 2.54 rounds to 300.
    const double dpi = unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
    if (dpi < 1 || dpi > 1e6)
        return 0;
    return uint32_t(std::lround(dpi));
}

// Each axis is taken separately, and one without a usable tag keeps the value the caller put
// there.
void ReadResolution(TIFF* tif, Resolution& resolution)
{
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (const uint32_t x = DpiFromTag(tif, TIFFTAG_XRESOLUTION, unit))
        resolution.x = x;
    if (const uint32_t y = DpiFromTag(tif, TIFFTAG_YRESOLUTION, unit))
        resolution.y = y;
}

std::vector<QRgb> ReadColorMap(TIFF* tif, uint16_t bitsPerSample)
{
    // These arrays stay libtiff's property and must not be freed here. Each holds 2^bitsPerSample
    // entries.
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
        return {};
    const size_t count = size_t(1) << bitsPerSample;
    // Some writers store 8-bit values in the 16-bit fields.
    bool eightBit = true;
    // A single value of 256 or more marks the whole map as 16-bit. Then 65535 >> 8 gives 255,
    // while in an 8-bit map 255 is kept unshifted.
    for (size_t i = 0; i < count; ++i)
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    const int shift = eightBit ? 0 : 8;
    std::vector<QRgb> palette(count);
    for (size_t i = 0; i < count; ++i)
        palette[i] = qRgb(red[i] >> shift, green[i] >> shift, blue[i] >> shift);
    return palette;
}

bool ReadScanlines(TIFF* tif, Raster& raster)
{
    // Rows are read in ascending order because compressed strips can't be entered at an arbitrary
    // row.
    for (uint32_t y = 0; y < raster.height; ++y) {
        if (TIFFReadScanline(tif, raster.Row(y), y, 0) < 0)
            return false;
    }
    return true;
}

// Keeps the file's depth and sample values, and expresses the photometric meaning in the palette
// alone. The scanline size is compared with the stride before the first read, because
// TIFFReadScanline writes a full scanline without knowing how much room the row has.
bool ReadIndexed(TIFF* tif, uint32_t width, uint32_t height, uint16_t bps, uint16_t photometric, Raster& raster)
{
    std::vector<QRgb> palette;
    if (photometric == PHOTOMETRIC_PALETTE) {
        palette = ReadColorMap(tif, bps);
        if (palette.empty())
            return false;
    } else {
        palette = GreyRamp(bps);
        // In MinIsWhite files sample 0 is white, so the ramp is turned round instead of the
        // pixels.
        if (photometric == PHOTOMETRIC_MINISWHITE)
            std::reverse(palette.begin(), palette.end());
    }
    if (!raster.Allocate(width, height, bps, false))
        return false;
    raster.palette = std::move(palette);
    // Decoded row by row straight into the page's own rows, which are padded to 4 bytes.
    return size_t(TIFFScanlineSize(tif)) <= raster.stride && ReadScanlines(tif, raster);
}

bool ReadRgb(TIFF* tif, uint32_t width, uint32_t height, Raster& raster)
{
    if (!raster.Allocate(width, height, 24, false))
        return false;
    if (!ReadScanlines(tif, raster))
        return false;
    // libtiff delivers red first, while the raster keeps blue first.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* pixel = raster.Row(y);
        for (uint32_t x = 0; x < width; ++x, pixel += 3)
            std::swap(pixel[0], pixel[2]);
    }
    return true;
}

// Whatever libtiff's RGBA interface can render (16-bit samples, CMYK, tiles, odd orientations).
bool ReadRendered(TIFF* tif, uint32_t width, uint32_t height, Raster& raster)
{
    // libtiff expects room for 1024 characters here.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        return false;
    if (!raster.Allocate(width, height, 24, false))
        return false;
    // The whole page is held a second time at 4 bytes a pixel. Without nothrow a page too big for
    // memory would throw instead of returning false.
    std::unique_ptr<uint32_t[]> rgba(new (std::nothrow) uint32_t[size_t(width) * height]);
    // The requested orientation puts the top row first, so no flipping is needed below. The final
    // 0 asks libtiff to carry on after decoding errors.
    if (!rgba || !TIFFReadRGBAImageOriented(tif, width, height, rgba.get(), ORIENTATION_TOPLEFT, 0))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* source = rgba.get() + size_t(y) * width;
        uint8_t* pixel = raster.Row(y);
        for (uint32_t x = 0; x < width; ++x, pixel += 3) {
            pixel[0] = uint8_t(TIFFGetB(source[x]));
            pixel[1] = uint8_t(TIFFGetG(source[x]));
            pixel[2] = uint8_t(TIFFGetR(source[x]));
        }
    }
    return true;
}

bool ReadPage(TIFF* tif, Raster& raster)
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bps = 1;
    uint16_t spp = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return false;
    // The defaulted getters supply the standard's value when a tag is absent. Photometric is
    // fetched plainly, so that its absence shows and the sample count can decide.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;

    // Scanline reading works only on strips, and it hands rows over in stored order, so tiled or
    // turned pages must go through ReadRendered.
    const bool plainStrips = !TIFFIsTiled(tif) && orientation == ORIENTATION_TOPLEFT;
    // The size check after this uses the depth the raster will have: the file's own for directly
    // read indexed pages, otherwise 24 bits.
    const bool indexed = spp == 1 && (bps == 1 || bps == 4 || bps == 8)
                         && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK
                             || photometric == PHOTOMETRIC_PALETTE);
    // A few bytes of G4 can declare a page of gigabytes: no real scan is that large.
    if (!FitsLargestScan(width, height, plainStrips && indexed ? bps : 24))
        return false;
    if (plainStrips && indexed)
        return ReadIndexed(tif, width, height, bps, photometric, raster);

    // Must be tested before the plain RGB case and needs the colour mode set before the first
    // scanline is decoded; ReadRgb would otherwise take YCbCr samples for colours.
    if (plainStrips && spp == 3 && bps == 8 && planar == PLANARCONFIG_CONTIG && compression == COMPRESSION_JPEG
        && photometric == PHOTOMETRIC_YCBCR) {
        // Let the JPEG codec convert YCbCr back to RGB row by row.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        return ReadRgb(tif, width, height, raster);
    }
    if (plainStrips && spp == 3 && bps == 8 && planar == PLANARCONFIG_CONTIG && photometric == PHOTOMETRIC_RGB)
        return ReadRgb(tif, width, height, raster);
    return ReadRendered(tif, width, height, raster);
}

// --- writing ---

constexpr tmsize_t kLzwStripBytes = 64 * 1024;

// Turns a byte target into whole rows, at least one: with 2480-byte rows, 65536 / 2480 gives 26.
// Width, depth and samples per pixel must be set before, since the scanline size is computed from
// them.
uint32_t RowsPerStrip(TIFF* tif, tmsize_t stripBytes)
{
    return TIFFDefaultStripSize(tif, uint32_t(std::max<tmsize_t>(1, stripBytes / std::max<tmsize_t>(1, TIFFScanlineSize(tif)))));
}

// Has to run before the depth-specific writers, whose strip calculations use the width.
void SetCommonTags(TIFF* tif, const Raster& raster, const Resolution& resolution)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, raster.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, raster.height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(resolution.x));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(resolution.y));
}

bool WriteBilevel(TIFF* tif, const Raster& raster, uint32_t codecOption)
{
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, codecOption == kCodecOptionLzw ? COMPRESSION_LZW : COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, raster.height));

    // MinIsWhite: a set bit is black. Rows whose palette says the opposite go out inverted.
    const bool invert = DarkerIndex(raster.palette) == 0;
    // Counts only the bytes that hold pixels, without the row's padding to 4 bytes: a width of
    // 2481 needs 311.
    const size_t rowBytes = (size_t(raster.width) + 7) / 8;
    // Inversion goes through a scratch row because the raster is const and must come out
    // unchanged.
    std::vector<uint8_t> scratch(invert ? rowBytes : 0);
    for (uint32_t y = 0; y < raster.height; ++y) {
        const uint8_t* row = raster.Row(y);
        if (invert) {
            InvertBytes(row, scratch.data(), rowBytes);
            row = scratch.data();
        }
        // The encoders read the row without changing it.
        if (TIFFWriteScanline(tif, const_cast<uint8_t*>(row), y, 0) < 0)
            return false;
    }
    return true;
}

// Both depths are written with LZW, so no codec option is needed here.
bool WriteIndexed(TIFF* tif, const Raster& raster)
{
    const bool grey = IsGreyRamp(raster.palette);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, raster.bpp);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE);
    // Differencing helps grey ramps; palette indices are not magnitudes, and libtiff has no
    // predictor for 4-bit samples.
    if (grey && raster.bpp == 8)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);  // see below
    // libtiff takes 2^bits entries from each array, so the sample depth is set earlier and the
    // palette must be full length.
    std::vector<uint16_t> red, green, blue;
    if (!grey) {
        for (QRgb color : raster.palette) {
            // Multiplying by 257 spreads 0 to 255 over 0 to 65535 and repeats the byte in both
            // halves: 128 becomes 32896, and ReadColorMap's shift by 8 gives 128 again.
            red.push_back(uint16_t(qRed(color) * 257));
            green.push_back(uint16_t(qGreen(color) * 257));
            blue.push_back(uint16_t(qBlue(color) * 257));
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    // The LZW coder starts afresh, clearing its tables, with every strip: libtiff's 8 KB strips
    // spend much of the time on that.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, RowsPerStrip(tif, kLzwStripBytes));

    // With a predictor libtiff differences the caller's row in place: then it gets a copy.
    // Without one the encoder only reads the row.
    const bool predictor = grey && raster.bpp == 8;
    // Rounds up to whole bytes: five 4-bit pixels are 20 bits and take 3 bytes.
    const size_t rowBytes = (size_t(raster.width) * raster.bpp + 7) / 8;
    std::vector<uint8_t> scratch(predictor ? rowBytes : 0);
    for (uint32_t y = 0; y < raster.height; ++y) {
        uint8_t* row = const_cast<uint8_t*>(raster.Row(y));
        if (predictor) {
            std::memcpy(scratch.data(), row, rowBytes);
            row = scratch.data();
        }
        if (TIFFWriteScanline(tif, row, y, 0) < 0)
            return false;
    }
    return true;
}

bool WriteTrueColor(TIFF* tif, const Raster& raster, uint32_t codecOption)
{
    const bool lzw = codecOption == kCodecOptionLzw;
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    // In both branches the compression comes first, because predictor, JPEG quality and JPEG
    // colour mode are tags that libtiff knows only once their codec is chosen.
    if (lzw) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
        // Lets the rows go in as RGB while the codec converts them to the YCbCr that is stored.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    // Asked for after the compression is set, since the JPEG codec rounds the default up to whole
    // blocks of rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));

    // The step is 3 or 4 bytes; copying three of them drops the fourth of a 32-bit pixel. The
    // scratch row is refilled for each line, so the predictor may change it in place.
    const uint32_t sourceStep = raster.bpp / 8;
    std::vector<uint8_t> scratch(size_t(raster.width) * 3);
    for (uint32_t y = 0; y < raster.height; ++y) {
        const uint8_t* pixel = raster.Row(y);
        uint8_t* out = scratch.data();
        for (uint32_t x = 0; x < raster.width; ++x, pixel += sourceStep, out += 3) {
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
        }
        if (TIFFWriteScanline(tif, scratch.data(), y, 0) < 0)
            return false;
    }
    return true;
}

bool WritePage(TIFF* tif, const Raster& raster, const Resolution& resolution, uint32_t codecOption)
{
    SetCommonTags(tif, raster, resolution);
    switch (raster.bpp) {
    case 1:
        return WriteBilevel(tif, raster, codecOption);
    case 4:
    case 8:
        return WriteIndexed(tif, raster);
    default:
        return WriteTrueColor(tif, raster, codecOption);
    }
}

}  // namespace

bool ReadTiffFile(const std::string& fsPath, Raster& raster, Resolution& resolution)
{
    raster.Clear();
    QuietOptions options;
    const int file = OpenRegularFile(fsPath);
    if (file < 0)
        return false;
    TiffHandle tif(TIFFFdOpenExt(file, fsPath.c_str(), "r", options.get()));
    // libtiff takes over the descriptor only when the open succeeds; after a failure it is still
    // ours to close.
    if (!tif) {
        close(file);
        return false;
    }
    // A page that fails halfway may have filled some rows, so the raster is emptied. The
    // resolution is read only after success and is untouched on failure.
    if (!ReadPage(tif.get(), raster)) {
        raster.Clear();
        return false;
    }
    ReadResolution(tif.get(), resolution);
    return true;
}

bool WriteTiff(FILE* file, const Raster& raster, const Resolution& resolution, uint32_t codecOption)
{
    if (!file || raster.IsEmpty())
        return false;
    // The options and the page are declared before the handle, so they outlive it on every return
    // path.
    QuietOptions options;
    MemoryFile page;
    TiffHandle tif(TIFFClientOpenExt("page", "w", &page, MemoryRead, MemoryWrite, MemorySeek, MemoryClose, MemorySize,
                                     NoMap, NoUnmap, options.get()));
    if (!tif)
        return false;
    // TIFFClose returns nothing, so the explicit flush is what reports a failure in the last strip
    // or the directory.
    const bool encoded = WritePage(tif.get(), raster, resolution, codecOption) && TIFFFlush(tif.get()) == 1;
    // Closes the handle before the bytes are used, so that libtiff can add nothing more to them.
    tif.reset();
    // Nothing reaches the file if encoding failed. The flush brings out write errors, such as a
    // full disk, that buffering would hide; the file stays open for the caller.
    return encoded && std::fwrite(page.bytes.data(), 1, page.bytes.size(), file) == page.bytes.size()
           && std::fflush(file) == 0 && !std::ferror(file);
}
