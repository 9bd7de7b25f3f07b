#pragma once

#include <sane/sane.h>

#include <string>
#include <vector>

// The named options of an open SANE device, numbers in the device's own unit (integer or
// fixed-point as the option says). Each look-up or change runs on a thread of its own and is
// waited for BatchScanner::kStopBound at most: a device that does not answer in time is given up
// and never called again, every later answer a failure.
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
    // A call did not return in time: a thread may still be inside the device.
    bool GivenUp() const;

private:
    // Runs the operation (bool(SANE_Handle, Value&)) on the device within the bound; false when it
    // failed or the device was given up, then or before.
    template <typename Value, typename Operation>
    bool Ask(Operation operation, Value& value) const;

    SANE_Handle m_handle;
    mutable bool m_givenUp = false;
};
