/*
 * Keeps one page image, with its resolution, type, path and codec option, in a Data block that
 * each CxImage owns alone. Load and CreateFromHANDLE fill the raster through the TIFF and BMP
 * decoders, Create allocates a new one, and saving encodes it as TIFF through an atomic file
 * write. Pixel access counts y from the bottom row, while the raster's rows and the QImage made
 * from it run from the top.
 */
#include "CxImage.h"

#include "AtomicWrite.h"
#include "CxImageData.h"
#include "DibCodec.h"
#include "QImageBridge.h"
#include "Raster.h"
#include "Resolution.h"
#include "TiffCodec.h"

#include "Cp1252.h"
#include "FileOps.h"

#include <QPainter>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>


namespace {

enum class FileKind { Unknown, Tiff, Bmp };

// Tells the format from the first bytes, whatever the file is called. TIFF has two signatures
// because the number 42 follows the byte order that "II" or "MM" announces; BMP needs only its two
// letters, so a shorter read is enough for it.
FileKind SniffFile(const std::string& fsPath)
{
    const int file = OpenRegularFile(fsPath);
    if (file < 0)
        return FileKind::Unknown;
    unsigned char magic[4] = {};
    const ssize_t got = pread(file, magic, sizeof magic, 0);
    close(file);
    if (got == 4 && ((magic[0] == 'I' && magic[1] == 'I' && magic[2] == 42 && magic[3] == 0)
                     || (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && magic[3] == 42)))
        return FileKind::Tiff;
    if (got >= 2 && magic[0] == 'B' && magic[1] == 'M')
        return FileKind::Bmp;
    return FileKind::Unknown;
}

bool Decode(FileKind kind, const std::string& fsPath, Raster& raster, Resolution& resolution)
{
    switch (kind) {
    case FileKind::Tiff:
        return ReadTiffFile(fsPath, raster, resolution);
    case FileKind::Bmp:
        return ReadBmpFile(fsPath, raster, resolution);
    default:
        return false;
    }
}

FileKind KindOfType(uint32_t imageType)
{
    switch (imageType) {
    case CXIMAGE_FORMAT_TIF:
        return FileKind::Tiff;
    case CXIMAGE_FORMAT_BMP:
        return FileKind::Bmp;
    default:
        return FileKind::Unknown;
    }
}

}  // namespace

CxImage::CxImage(uint32_t imageType) : m_data(new Data)
{
    m_data->type = imageType;
}

CxImage::CxImage(const CxImage& source) : m_data(new Data(*source.m_data)) {}

CxImage& CxImage::operator=(const CxImage& source)
{
    if (this != &source) {
        // The copy is made before the old block is deleted, so a failed allocation leaves this
        // image as it was.
        Data* copy = new Data(*source.m_data);
        delete m_data;
        m_data = copy;
    }
    return *this;
}

CxImage::CxImage(CxImage&& source) noexcept : m_data(source.m_data)
{
    // The source gets a fresh empty block, since every method dereferences m_data without a check.
    source.m_data = new Data;
}

CxImage& CxImage::operator=(CxImage&& source) noexcept
{
    // The source takes over this image's old block, which lives until the source is destroyed or
    // reassigned.
    std::swap(m_data, source.m_data);
    return *this;
}

CxImage::~CxImage()
{
    delete m_data;
}

// The type and resolution are reset even when the allocation then fails.
bool CxImage::Create(uint32_t width, uint32_t height, uint32_t bpp, uint32_t imageType)
{
    m_data->type = imageType;
    m_data->resolution = Resolution();
    if (!m_data->raster.Allocate(width, height, bpp, true))
        return false;
    if (bpp == 32) {
        // Opaque black, the form QImage expects of its 32-bit RGB pixels.
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = m_data->raster.Row(y);
            for (uint32_t x = 0; x < width; ++x)
                row[x * 4 + 3] = 0xFF;
        }
    }
    return true;
}

// The resolution is replaced only on success; the type and path stay as they were.
bool CxImage::CreateFromHANDLE(const void* packedDib, size_t size)
{
    Resolution resolution;
    if (!ReadPackedDib(static_cast<const uint8_t*>(packedDib), size, m_data->raster, resolution))
        return false;
    m_data->resolution = resolution;
    return true;
}

// The requested format is tried first and the file's own signature second, so a TIFF asked for as
// BMP still loads. The type then records what was asked for, not what was found; with
// CXIMAGE_FORMAT_UNKNOWN the signature alone decides and the earlier type stays. The path is
// stored at the start, so after a failure GetFileName gives the file that would not load.
bool CxImage::Load(const std::string& path, uint32_t imageType)
{
    m_data->path = path;
    m_data->raster.Clear();
    m_data->resolution = Resolution();
    const std::string fsPath = ToFsName(path);
    Resolution resolution;
    const FileKind asked = KindOfType(imageType);
    bool loaded = Decode(asked, fsPath, m_data->raster, resolution);
    if (!loaded) {
        const FileKind found = SniffFile(fsPath);
        // The same decoder has already failed on this file, so it is not run again.
        if (found != asked)
            loaded = Decode(found, fsPath, m_data->raster, resolution);
    }
    if (!loaded)
        return false;
    m_data->resolution = resolution;
    if (imageType != CXIMAGE_FORMAT_UNKNOWN)
        m_data->type = imageType;
    return true;
}

bool CxImage::Save(const std::string& path, uint32_t imageType)
{
    return SaveError(path, imageType) == 0;
}

// Returns 0 or an error number, EINVAL when there is no image. The stored path changes only once
// the file is written.
int CxImage::SaveError(const std::string& path, uint32_t imageType)
{
    if (!IsValid())
        return EINVAL;
    // A failed save leaves whatever stood under the name before: a page is never lost or cut short.
    const int error = WriteFileAtomicallyError(path, [&](FILE* file) { return Encode(file, imageType); });
    if (error == 0)
        m_data->path = path;
    return error;
}

// The requested type is ignored: the output is TIFF whatever the caller names.
bool CxImage::Encode(FILE* file, uint32_t)
{
    return WriteTiff(file, m_data->raster, m_data->resolution, m_data->codecOption);
}

void CxImage::SetCodecOption(uint32_t option, uint32_t)
{
    m_data->codecOption = option;
}

// y counts from the bottom: in an image 100 rows high, y = 0 reads raster row 99. A point outside
// the image, or an empty image, gives black, which a caller cannot tell from a black pixel.
QRgb CxImage::GetPixelColor(int32_t x, int32_t y) const
{
    const Raster& raster = m_data->raster;
    if (raster.IsEmpty() || x < 0 || y < 0 || uint32_t(x) >= raster.width || uint32_t(y) >= raster.height)
        return qRgb(0, 0, 0);
    return raster.ColorAt(uint32_t(x), raster.height - 1 - uint32_t(y));
}

// Mixes color into the pixel by opacity, held to 0 to 1, with y from the bottom as in
// GetPixelColor; points outside are ignored. For example, a channel of 200 blended towards 100 at
// 0.25 gives floor(175.5) = 175.
void CxImage::BlendPixelColor(int32_t x, int32_t y, QRgb color, float opacity)
{
    Raster& raster = m_data->raster;
    if (raster.IsEmpty() || x < 0 || y < 0 || uint32_t(x) >= raster.width || uint32_t(y) >= raster.height)
        return;
    const float a = std::clamp(opacity, 0.0f, 1.0f);
    const uint32_t row = raster.height - 1 - uint32_t(y);
    const QRgb old = raster.ColorAt(uint32_t(x), row);
    // Halfway between 0 and 255 rounds up to 128.
    auto mix = [a](int from, int to) { return int(std::floor(float(from) + float(to - from) * a + 0.5f)); };
    raster.SetColorAt(uint32_t(x), row,
                      qRgb(mix(qRed(old), qRed(color)), mix(qGreen(old), qGreen(color)), mix(qBlue(old), qBlue(color))));
}

void CxImage::Blt(QPainter& painter, int32_t x, int32_t y) const
{
    const QImage image = WrapRaster(m_data->raster);
    if (!image.isNull())
        painter.drawImage(QPoint(x, y), image);
}

void CxImage::Draw2(QPainter& painter) const
{
    Blt(painter, 0, 0);
}

// Builds a separate 32-bit image row by row, whatever the raster's depth. The result is null for
// an empty raster or when QImage cannot allocate the size.
QImage CxImage::ToQImage() const
{
    const Raster& raster = m_data->raster;
    if (raster.IsEmpty())
        return {};
    QImage image(int(raster.width), int(raster.height), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const RowExpander expander(raster);
    for (uint32_t y = 0; y < raster.height; ++y)
        expander.Expand(y, 0, raster.width, reinterpret_cast<uint32_t*>(image.scanLine(int(y))));
    return image;
}

bool CxImage::IsValid() const
{
    return !m_data->raster.IsEmpty();
}

uint32_t CxImage::GetWidth() const
{
    return m_data->raster.width;
}

uint32_t CxImage::GetHeight() const
{
    return m_data->raster.height;
}

uint32_t CxImage::GetBpp() const
{
    return m_data->raster.bpp;
}

uint32_t CxImage::GetXDPI() const
{
    return m_data->resolution.x;
}

uint32_t CxImage::GetYDPI() const
{
    return m_data->resolution.y;
}

// Zero means unknown and becomes the default, so a resolution set here is never 0.
void CxImage::SetXDPI(uint32_t dpi)
{
    m_data->resolution.x = dpi ? dpi : Resolution::kDefaultDpi;
}

void CxImage::SetYDPI(uint32_t dpi)
{
    m_data->resolution.y = dpi ? dpi : Resolution::kDefaultDpi;
}

const std::string& CxImage::GetFileName() const
{
    return m_data->path;
}
