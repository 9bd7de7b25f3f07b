#pragma once

#include "ComError.h"

#include <sql.h>

#include <string>

// Turns a failed ODBC call into the ComError the caller raises. Used inside this layer only.

// The HRESULT an OLE DB provider gives for the condition an SQLSTATE names.
HRESULT HresultForSqlState(const std::string& sqlState);

struct Diagnostic {
    bool present = false;
    std::string sqlState;
    std::string message;   // UTF-8 as the driver wrote it
};

// The first diagnostic record of a handle.
Diagnostic FirstDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle);

// The error for a failed call on the handle: the driver's first record, its text converted
// to cp1252 without trailing line ends; with no record, E_FAIL without error information.
ComError DiagnosticError(SQLSMALLINT handleType, SQLHANDLE handle);

// Trailing CR and LF removed.
std::string WithoutLineEnds(std::string text);
