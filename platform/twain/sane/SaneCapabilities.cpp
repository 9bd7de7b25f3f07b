/*
 * Translates TWAIN capability calls into SANE option changes and back. Get packs the value that
 * Current picks into a new one-value container, while Set unpacks the client's container into a
 * double and hands it to one setter per capability. Resolution, pixel type and size go to the
 * device at once and are remembered when it accepts them. Transfer count and duplex are just
 * stored until ApplyForBatch turns them into a paper source. ApplyForBatch must run before
 * PageLimit is asked, because it finds out whether the chosen source is a feeder.
 */
#include "SaneCapabilities.h"

#include "DsmMemory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Millimetres, written unconverted to the br-x and br-y options.
constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;
// Backends spell this mode differently. The names are compared whole and with their case, unlike
// the searches through Contains.
const char* const kLineartModes[] = {"Lineart", "LineArt", "Binary", "Black & White"};

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold in non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Just the text is lowered, so part must be given in lower case or it cannot match.
bool Contains(const std::string& text, const char* part)
{
    return Lower(text).find(part) != std::string::npos;
}

bool IsFeeder(const std::string& source)
{
    return Contains(source, "adf") || Contains(source, "feeder");
}

// The one value of a client's container, as the number its item type says.
bool ReadOneValue(const TW_CAPABILITY& capability, double& value)
{
    if (capability.ConType != TWON_ONEVALUE)
        return false;
    const auto* item = static_cast<const TW_ONEVALUE*>(DSM_MemLock(capability.hContainer));
    if (!item)
        return false;
    // Both fields are copied out because the pointer must not be used after the unlock.
    const TW_UINT16 type = item->ItemType;
    const TW_UINT32 raw = item->Item;
    DSM_MemUnlock(capability.hContainer);
    switch (type) {
    case TWTY_INT8:
        // Item is 32 bits wide whatever the type, so narrow types are masked and then cast to
        // restore the sign: 0xFFFF as TWTY_INT16 becomes -1.
        value = static_cast<TW_INT8>(raw & 0xFF);
        return true;
    case TWTY_INT16:
        value = static_cast<TW_INT16>(raw & 0xFFFF);
        return true;
    case TWTY_UINT8:
    case TWTY_UINT16:
    case TWTY_BOOL:
        value = raw & 0xFFFF;
        return true;
    case TWTY_INT32:
        value = static_cast<TW_INT32>(raw);
        return true;
    case TWTY_UINT32:
        value = raw;
        return true;
    case TWTY_FIX32: {
        TW_FIX32 fix;
        // The fix occupies the item's bytes as they lie in memory, so it is copied rather than
        // shifted out. Whole 1 with Frac 32768 gives 1.5. Fix32Item is the inverse and must keep
        // the same layout.
        std::memcpy(&fix, &raw, sizeof fix);
        value = fix.Whole + fix.Frac / 65536.0;
        return true;
    }
    default:
        return false;
    }
}

TW_UINT32 Fix32Item(double value)
{
    // Scales to 1/65536 steps, with 0.5 added to round. For 300 this is 19660800, or 0x012C0000:
    // the upper half gives Whole 300, the lower half Frac 0.
    const auto n = static_cast<TW_UINT32>(static_cast<TW_INT32>(value * 65536.0 + 0.5));
    const TW_FIX32 fix {static_cast<TW_INT16>(n >> 16), static_cast<TW_UINT16>(n & 0xFFFF)};
    TW_UINT32 item = 0;
    std::memcpy(&item, &fix, sizeof fix);
    return item;
}

// TWRC_CHECKSTATUS is still a success: the value was taken in altered form, and the client should
// read it back.
TwainResult Exactly(bool inexact)
{
    return Succeeded(inexact ? TWRC_CHECKSTATUS : TWRC_SUCCESS);
}

} // namespace

// Starts from the device's own settings, so a client that sets nothing gets them reported. A
// missing depth option leaves 8, and a depth of 1 counts as black and white whatever the mode. A
// mode that matches neither test keeps the default, gray.
SaneCapabilities::SaneCapabilities(SaneWorker& worker) : m_options(worker)
{
    m_options.GetNumber("resolution", m_resolution);
    std::string mode;
    double depth = 8;
    m_options.GetText("mode", mode);
    m_options.GetNumber("depth", depth);
    if (std::find(std::begin(kLineartModes), std::end(kLineartModes), mode) != std::end(kLineartModes) || depth == 1)
        m_pixelType = TWPT_BW;
    else if (Contains(mode, "color"))
        m_pixelType = TWPT_RGB;
}

TW_UINT32 SaneCapabilities::Current(TW_UINT16 cap, TW_UINT16& itemType) const
{
    double value = 0;
    switch (cap) {
    case CAP_XFERCOUNT:
        itemType = TWTY_INT16;
        // The cast keeps the sign out of the upper half of the item: -1 is returned as 0x0000FFFF.
        return static_cast<TW_UINT16>(m_xferCount);
    case CAP_DUPLEXENABLED:
        itemType = TWTY_BOOL;
        return m_duplexEnabled ? TW_TRUE : TW_FALSE;
    case CAP_DUPLEX:
        itemType = TWTY_UINT16;
        return DuplexSource().empty() ? TWDX_NONE : TWDX_1PASSDUPLEX;
    case ICAP_PIXELTYPE:
        itemType = TWTY_UINT16;
        return m_pixelType;
    case ICAP_SUPPORTEDSIZES:
        itemType = TWTY_UINT16;
        return m_size;
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION:
        itemType = TWTY_FIX32;
        return Fix32Item(m_resolution);
    case ICAP_XNATIVERESOLUTION:
    case ICAP_YNATIVERESOLUTION:
        itemType = TWTY_FIX32;
        m_options.MaxNumber("resolution", value);
        return Fix32Item(value);
    default:
        // Not an item type but the mark by which Get recognises an unsupported capability.
        itemType = TWON_DONTCARE16;
        return 0;
    }
}

TwainResult SaneCapabilities::Get(TW_CAPABILITY& capability)
{
    TW_UINT16 itemType = 0;
    const TW_UINT32 item = Current(capability.Cap, itemType);
    if (itemType == TWON_DONTCARE16)
        return Failed(TWCC_CAPUNSUPPORTED);
    // The container is handed over to the client, which frees it after reading.
    TW_HANDLE container = DSM_MemAllocate(sizeof(TW_ONEVALUE));
    auto* value = static_cast<TW_ONEVALUE*>(DSM_MemLock(container));
    if (!value)
        return Failed(TWCC_LOWMEMORY);
    value->ItemType = itemType;
    value->Item = item;
    DSM_MemUnlock(container);
    capability.ConType = TWON_ONEVALUE;
    capability.hContainer = container;
    return Succeeded();
}

TwainResult SaneCapabilities::Set(const TW_CAPABILITY& capability)
{
    double value = 0;
    if (!ReadOneValue(capability, value))
        return Failed(TWCC_BADVALUE);
    switch (capability.Cap) {
    case CAP_XFERCOUNT:
        // A client may send -1 as a signed or as an unsigned 16-bit item, which arrives as -1 or
        // 65535. The mask and the cast turn both into -1.
        return SetTransferCount(static_cast<TW_INT16>(static_cast<TW_INT32>(value) & 0xFFFF));
    case CAP_DUPLEXENABLED:
        return SetDuplex(value != 0);
    case ICAP_PIXELTYPE:
        return SetPixelType(static_cast<TW_UINT16>(value));
    case ICAP_SUPPORTEDSIZES:
        return SetSize(static_cast<TW_UINT16>(value));
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION:
        return SetResolution(value);
    // Get answers these, so they are refused as read-only rather than as unsupported.
    case CAP_DUPLEX:
    case ICAP_XNATIVERESOLUTION:
    case ICAP_YNATIVERESOLUTION:
        return Failed(TWCC_CAPBADOPERATION);
    default:
        return Failed(TWCC_CAPUNSUPPORTED);
    }
}

TwainResult SaneCapabilities::SetTransferCount(TW_INT16 count)
{
    // -1 stands for as many pages as there are; 0 and anything below -1 have no meaning.
    if (count == 0 || count < -1)
        return Failed(TWCC_BADVALUE);
    m_xferCount = count;
    return Succeeded();
}

TwainResult SaneCapabilities::SetDuplex(bool enabled)
{
    // Looks up the source but does not select it; ApplyForBatch does that.
    if (enabled && DuplexSource().empty())
        return Failed(TWCC_BADVALUE);
    m_duplexEnabled = enabled;
    return Succeeded();
}

TwainResult SaneCapabilities::SetResolution(double dotsPerInch)
{
    bool inexact = false;
    if (dotsPerInch <= 0 || !m_options.SetNumber("resolution", dotsPerInch, &inexact))
        return Failed(TWCC_BADVALUE);
    // Keeps what the device settled on, not what was asked. If it rounds 310 to 300, m_resolution
    // is 300, and pages are later stamped with that.
    m_options.GetNumber("resolution", m_resolution);
    return Exactly(inexact);
}

TwainResult SaneCapabilities::SetPixelType(TW_UINT16 type)
{
    bool set = false;
    if (type == TWPT_BW) {
        const std::vector<std::string> modes = m_options.Texts("mode");
        // Yields the first of the device's modes that appears in kLineartModes, in the device's
        // order, and in the device's spelling.
        const auto lineart = std::find_first_of(modes.begin(), modes.end(), std::begin(kLineartModes),
                                                std::end(kLineartModes));
        set = lineart != modes.end() ? m_options.SetText("mode", *lineart)
                                     : m_options.SetText("mode", "Gray") && m_options.SetNumber("depth", 1);
    } else if (type == TWPT_GRAY || type == TWPT_RGB) {
        set = m_options.SetText("mode", type == TWPT_GRAY ? "Gray" : "Color");
        // A depth of 1 left by the black and white fallback could otherwise stay in force. A
        // device without the option is taken as it is.
        if (set && m_options.Has("depth"))
            set = m_options.SetNumber("depth", 8);
    }
    if (!set)
        return Failed(TWCC_BADVALUE);
    m_pixelType = type;
    return Succeeded();
}

TwainResult SaneCapabilities::SetSize(TW_UINT16 size)
{
    double width = kA4WidthMm;
    double height = kA4HeightMm;
    // TWSS_NONE stands for the whole scan area, so the largest allowed corner replaces the A4 one.
    if (size == TWSS_NONE) {
        if (!m_options.MaxNumber("br-x", width) || !m_options.MaxNumber("br-y", height))
            return Failed(TWCC_BADVALUE);
    } else if (size != TWSS_A4LETTER) {
        return Failed(TWCC_BADVALUE);
    }
    bool inexact[4] = {};
    const bool set = m_options.SetNumber("tl-x", 0, &inexact[0]) && m_options.SetNumber("tl-y", 0, &inexact[1])
        && m_options.SetNumber("br-x", width, &inexact[2]) && m_options.SetNumber("br-y", height, &inexact[3]);
    if (!set)
        return Failed(TWCC_BADVALUE);
    m_size = size;
    // Both stay 0 if the read-back fails, which then counts as cut. Half a millimetre is
    // tolerated: 209.7 passes for a width of 210, but a bed ending at 279.4 is reported as cutting
    // A4's 297.
    double right = 0;
    double bottom = 0;
    m_options.GetNumber("br-x", right);
    m_options.GetNumber("br-y", bottom);
    // A device that cannot reach the whole area keeps the part it can: the client is told.
    const bool cut = right + 0.5 < width || bottom + 0.5 < height;
    return Exactly(cut || inexact[0] || inexact[1] || inexact[2] || inexact[3]);
}

std::string SaneCapabilities::DuplexSource() const
{
    for (const std::string& source : m_options.Texts("source"))
        if (Contains(source, "duplex"))
            return source;
    return {};
}

std::string SaneCapabilities::FeederSource() const
{
    // Duplex sources are passed over, since a feeder name such as "ADF Duplex" would scan both
    // sides unasked.
    for (const std::string& source : m_options.Texts("source"))
        if (IsFeeder(source) && !Contains(source, "duplex"))
            return source;
    return {};
}

void SaneCapabilities::ApplyForBatch()
{
    // Duplex decides first, even for a single page. Otherwise any count but 1 asks for the feeder.
    // An empty name, for a single one-sided page or a device without such a source, leaves the
    // source alone.
    const std::string source = m_duplexEnabled ? DuplexSource() : m_xferCount != 1 ? FeederSource() : std::string();
    if (!source.empty())
        m_options.SetText("source", source);
    std::string current;
    // Read back rather than inferred from the choice above, since the device may already have been
    // set to its feeder.
    m_feeder = m_options.GetText("source", current) && IsFeeder(current);
    SetPixelType(m_pixelType);
    // 0 means no resolution was ever read from the device, so there is nothing to restore.
    if (m_resolution > 0)
        SetResolution(m_resolution);
    if (m_size != TWSS_NONE)
        SetSize(m_size);
}

int SaneCapabilities::PageLimit() const
{
    if (m_xferCount > 0)
        return m_xferCount;
    // With a count of -1, a source that is not a feeder has no end of paper to stop at, so it
    // gives one page.
    return m_feeder ? 0 : 1;
}

double SaneCapabilities::Resolution() const
{
    return m_resolution;
}
