#pragma once

#include <sane/sane.h>

#include <string>
#include <vector>

// The named options of an open SANE device, numbers in the device's own unit (integer or
// fixed-point as the option says).
class SaneOptions {
public:
    explicit SaneOptions(SANE_Handle handle);

    bool Has(const char* name) const;
    // False when the option is missing or refused; inexact tells whether the device rounded.
    bool SetNumber(const char* name, double value, bool* inexact = nullptr);
    bool GetNumber(const char* name, double& value) const;
    bool SetText(const char* name, const std::string& value);
    bool GetText(const char* name, std::string& value) const;
    // The allowed texts of a string-list option; empty when it has none.
    std::vector<std::string> Texts(const char* name) const;
    // The largest allowed value of a numeric option with a range or a word list.
    bool MaxNumber(const char* name, double& value) const;

private:
    int Find(const char* name) const;

    SANE_Handle m_handle;
};
