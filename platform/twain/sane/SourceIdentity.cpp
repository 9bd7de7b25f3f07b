/*
 * Builds the TWAIN identity of a SANE device from its vendor, model and type. The product name
 * passes through a small alias table first, and each text is cut to fit its fixed field.
 */
#include "SourceIdentity.h"

#include <cstring>

namespace {

struct Alias {
    const char* vendor;
    const char* model;
    const char* productName;
};

const Alias kAliases[] = {
    {"FUJITSU", "fi-6110dj", "PaperStream IP fi-6110dj"},
};

void CopyText(char (&field)[34], const std::string& text)
{
    // Zeroing the whole field and copying at most 33 of its 34 bytes keeps a terminator: a 40-byte
    // name loses its last 7 bytes.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

std::string FamilyOf(const std::string& type)
{
    if (type == "still camera" || type == "video camera")
        return "Digital Camera";
    return type.empty() ? "Scanner" : type;
}

} // namespace

std::string ProductNameOf(const std::string& vendor, const std::string& model)
{
    // Vendor and model must both match exactly, case included; otherwise the model passes through
    // unchanged.
    for (const Alias& alias : kAliases)
        if (vendor == alias.vendor && model == alias.model)
            return alias.productName;
    return model;
}

TW_IDENTITY SourceIdentity(TW_UINT32 id, const std::string& vendor, const std::string& model,
                           const std::string& type)
{
    TW_IDENTITY identity {};
    // The Id is the caller's: SourceTable finds an entry again by it.
    identity.Id = id;
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = TWLG_ENGLISH_USA;
    identity.Version.Country = TWCY_USA;
    CopyText(identity.Version.Info, "SANE");
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 9;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(identity.Manufacturer, vendor);
    CopyText(identity.ProductFamily, FamilyOf(type));
    CopyText(identity.ProductName, ProductNameOf(vendor, model));
    return identity;
}
