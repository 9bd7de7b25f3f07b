#pragma once

#include <QString>

#include <optional>
#include <string>

// The parlour's milk-recording file, found from the milk file setting.
struct MilkFile {
    QString listedName;  // as the setting names it: the upload is announced under this name
    std::string path;    // where it lies (UTF-8)
};

// The first name of the comma-separated setting whose file exists in the program folder. A name
// that would leave the folder, or that names one of the program's own files or a link to one, is
// passed over. A name that is not there exactly may match one file of the same folder whose name
// differs only in letter case (a listener on Windows may list MILK.DAT for Milk.dat); two such
// files match nothing.
std::optional<MilkFile> FindMilkFile(const QString& setting);
