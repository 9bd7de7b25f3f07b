#pragma once

#include <QString>

#include <string>

// The listener lookup's base address and access key, from Vantry_Lookup.vkn next to the program
// (the timeouts file's syntax):
//   LookupBaseAddress=https://host[:port][/prefix]
//   LookupKey=<19 digits>
// The key is a secret: keep the file readable by its user only (mode 0600), never log or show it.
struct LookupSettings {
    QString baseAddress;
    QString key;
};

// A file-system name, as every path of the program.
std::string GetLookupFilePath();

// Reads the file quietly: a missing file or key leaves that text empty.
LookupSettings ReadLookupSettings();
