#pragma once

#include <cstdint>
#include <string>

// The result codes and error object of the data layer, shaped like COM's: failures of the
// connection, command and recordset arrive as ComError exceptions; the two instance
// creations return an HRESULT instead.

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT DB_E_NOCOMMAND = static_cast<HRESULT>(0x80040E0C);
constexpr HRESULT DB_E_BADCOLUMNID = static_cast<HRESULT>(0x80040E10);
constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14);
constexpr HRESULT DB_E_ERRORSOCCURRED = static_cast<HRESULT>(0x80040E21);
constexpr HRESULT DB_E_NOTABLE = static_cast<HRESULT>(0x80040E37);
// ADO's own codes (facility "Control", 0x800A....).
constexpr HRESULT adErrInvalidArgument = static_cast<HRESULT>(0x800A0BB9);
constexpr HRESULT adErrNoCurrentRecord = static_cast<HRESULT>(0x800A0BCD);
constexpr HRESULT adErrObjectClosed = static_cast<HRESULT>(0x800A0E78);
constexpr HRESULT adErrObjectOpen = static_cast<HRESULT>(0x800A0E79);
constexpr HRESULT adErrInvalidConnection = static_cast<HRESULT>(0x800A0E7D);

constexpr bool Failed(HRESULT hr) { return hr < 0; }

class ComError {
public:
    // An error raised from a bare HRESULT carries no error information.
    explicit ComError(HRESULT hr);
    // An error whose object supplied its own description.
    ComError(HRESULT hr, std::string description);

    HRESULT Error() const { return m_hr; }
    bool HasErrorInfo() const { return m_hasErrorInfo; }
    // The provider's text (cp1252, no trailing line end); empty without error information.
    const std::string& Description() const { return m_description; }
    // The system's text for the HRESULT.
    std::string ErrorMessage() const;

private:
    HRESULT m_hr;
    bool m_hasErrorInfo;
    std::string m_description;
};

// The system's text for an HRESULT, composed as COM's support class composes it.
std::string SystemMessageFor(HRESULT hr);
