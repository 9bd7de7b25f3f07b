/*
 * Builds ComError objects and the texts for their codes. A separate flag records whether a
 * description was supplied, so an empty description still counts as error information.
 */
#include "ComError.h"

#include <cstdio>

ComError::ComError(HRESULT hr) : m_hr(hr), m_hasErrorInfo(false)
{
}

ComError::ComError(HRESULT hr, std::string description)
    : m_hr(hr), m_hasErrorInfo(true), m_description(std::move(description))
{
}

std::string ComError::ErrorMessage() const
{
    return SystemMessageFor(m_hr);
}

std::string SystemMessageFor(HRESULT hr)
{
    const uint32_t code = static_cast<uint32_t>(hr);
    switch (code) {
    case 0x80004005u:
        return "Unspecified error";
    case 0x80004003u:
        return "Invalid pointer";
    case 0x80040154u:
        return "Class not registered";
    case 0x8007000Eu:
        return "Not enough storage is available to complete this operation.";
    }
    // Codes outside the switch are formatted by range: 0x80040E14 lies 0xC14 above the base and
    // gives "IDispatch error #3092".
    char text[64];
    // An interface's own codes have no system text; COM numbers them from 0x80040200.
    if (code >= 0x80040200u && code <= 0x8004FFFFu)
        std::snprintf(text, sizeof text, "IDispatch error #%d", static_cast<int>(code - 0x80040200u));
    else
        std::snprintf(text, sizeof text, "Unknown error 0x%X", code);
    return text;
}
