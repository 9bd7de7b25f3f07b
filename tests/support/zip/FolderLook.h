#pragma once

#include <QStringList>

#include <string>

// What a test finds on disk after an unpack.

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Every name beneath the folder, hidden ones too, relative to it and sorted; links are listed, not
// entered.
QStringList TreeBelow(const std::string& folder);
