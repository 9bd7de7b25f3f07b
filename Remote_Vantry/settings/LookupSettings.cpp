/*
 * Fetches the lookup address and key with the timeouts file's parser, but without its messages.
 */
#include "settings/LookupSettings.h"

#include "settings/TimeoutsFile.h"
#include "settings/VantryNames.h"

#include "ExeDir.h"
#include "FileOps.h"

std::string GetLookupFilePath()
{
    return GetExeDirFsName() + "/" + kLookupFileName;
}

LookupSettings ReadLookupSettings()
{
    std::string bytes;
    if (!ReadWholeFsFile(GetLookupFilePath(), bytes))
        return {};
    const QString text = NormaliseConfigText(bytes);
    // The key stays text: 19 digits do not fit an int.
    return {FindConfigValue(text, QStringLiteral("LookupBaseAddress")), FindConfigValue(text, QStringLiteral("LookupKey"))};
}
