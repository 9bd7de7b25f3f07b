/*
 * Loads and stores the manager's settings in an INI file. Each function opens its own QSettings on
 * the same path, so nothing is held here between calls.
 */
#include "ManagerSettings.h"

#include "SourceEvent.h"

#include <QDir>
#include <QSettings>

namespace {

QString SettingsPath()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A variable set to nothing counts as unset; otherwise the path would start at the root
    // directory.
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.config");
    return home + QStringLiteral("/twaindsm/twaindsm.conf");
}

// A missing key gives an empty string, so with no default stored the fields of DefaultSource are
// all empty.
std::string Text(const QSettings& settings, const char* key)
{
    return settings.value(key).toString().toStdString();
}

} // namespace

namespace ManagerSettings {

Source DefaultSource()
{
    const QSettings settings(SettingsPath(), QSettings::IniFormat);
    return {Text(settings, "DefaultSource"), Text(settings, "DefaultSourceVendor"), Text(settings, "DefaultSourceModel"),
            Text(settings, "DefaultSourceType")};
}

void SetDefaultSource(const Source& source)
{
    QSettings settings(SettingsPath(), QSettings::IniFormat);
    settings.setValue("DefaultSource", QString::fromStdString(source.deviceName));
    settings.setValue("DefaultSourceVendor", QString::fromStdString(source.vendor));
    settings.setValue("DefaultSourceModel", QString::fromStdString(source.model));
    settings.setValue("DefaultSourceType", QString::fromStdString(source.type));
    settings.sync();
}

bool LocalOnly()
{
    return QSettings(SettingsPath(), QSettings::IniFormat).value("LocalOnly", false).toBool();
}

std::chrono::milliseconds FirstPageSilence()
{
    bool valid = false;
    const int seconds = QSettings(SettingsPath(), QSettings::IniFormat).value("FirstPageSilenceSeconds").toInt(&valid);
    // A missing key, text that is no number, zero and negative values fall back to the built-in
    // bound; 90 gives 90000 ms.
    if (!valid || seconds <= 0)
        return kFirstPageSilenceBound;
    return std::chrono::seconds(seconds);
}

} // namespace ManagerSettings
