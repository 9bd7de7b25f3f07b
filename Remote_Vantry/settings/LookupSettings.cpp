#include "settings/LookupSettings.h"

#include "settings/SettingsText.h"
#include "settings/TimeoutsFile.h"
#include "settings/VantryNames.h"

#include "ExeDir.h"
#include "FileOps.h"

QString GetLookupFilePath()
{
    return GetExeDirW() + QLatin1Char('/') + QString::fromLatin1(kLookupFileName);
}

LookupSettings ReadLookupSettings()
{
    std::string bytes;
    if (!ReadWholeFile(ToStdString(GetLookupFilePath()), bytes))
        return {};
    const QString text = NormaliseConfigText(bytes);
    return {FindConfigValue(text, QStringLiteral("LookupBaseAddress")), FindConfigValue(text, QStringLiteral("LookupKey"))};
}
