#pragma once

#include "WireWriter.h"

#include <sane/sane.h>

#include <string>
#include <vector>

class SaneWorker;

// The named options of the device open in a SANE worker, numbers in the device's own unit
// (integer or fixed-point as the option says). Each look-up or change is waited for
// SaneWorker::kCallBound at most: a device that does not answer in time costs its worker, and
// every later answer is a failure.
class SaneOptions {
public:
    explicit SaneOptions(SaneWorker& worker);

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
    // The answer to an option request, past its success flag; false when the device refused or
    // gave no answer.
    bool Ask(const WireWriter& request, std::string& answer) const;

    SaneWorker& m_worker;
};
