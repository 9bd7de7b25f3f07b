#pragma once

#include <sane/sane.h>

#include <string>
#include <vector>

// The named options of an open SANE device, numbers in the device's own unit (integer or
// fixed-point as the option says). Only active options count.
namespace SaneOptionCalls {

bool Has(SANE_Handle handle, const char* name);
// False when the option is missing or refused; inexact tells whether the device rounded.
bool SetNumber(SANE_Handle handle, const char* name, double value, bool& inexact);
bool GetNumber(SANE_Handle handle, const char* name, double& value);
bool SetText(SANE_Handle handle, const char* name, const std::string& value);
bool GetText(SANE_Handle handle, const char* name, std::string& value);
// The allowed texts of a string-list option; empty when it has none.
std::vector<std::string> Texts(SANE_Handle handle, const char* name);
// The largest allowed value of a numeric option with a range or a word list, else its value.
bool MaxNumber(SANE_Handle handle, const char* name, double& value);

} // namespace SaneOptionCalls
