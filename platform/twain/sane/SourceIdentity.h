#pragma once

#include "TwainTypes.h"

#include <string>

// The identity under which a SANE device is offered as a source: Manufacturer the vendor,
// ProductName the model (or its alias), ProductFamily "Digital Camera" for cameras, else the
// SANE type, or "Scanner" when the device gives none. Texts longer than 33 bytes are cut.
TW_IDENTITY SourceIdentity(TW_UINT32 id, const std::string& vendor, const std::string& model,
                           const std::string& type);

// The product name the office knows a device by, where SANE's model name differs from the one
// its Windows driver gave (the fallback scanner); otherwise the model.
std::string ProductNameOf(const std::string& vendor, const std::string& model);
