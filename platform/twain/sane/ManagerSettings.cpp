#include "ManagerSettings.h"

#include <QDir>
#include <QSettings>

namespace {

QString SettingsPath()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.config");
    return home + QStringLiteral("/twaindsm/twaindsm.conf");
}

} // namespace

namespace ManagerSettings {

std::string DefaultSource()
{
    return QSettings(SettingsPath(), QSettings::IniFormat).value("DefaultSource").toString().toStdString();
}

void SetDefaultSource(const std::string& deviceName)
{
    QSettings settings(SettingsPath(), QSettings::IniFormat);
    settings.setValue("DefaultSource", QString::fromStdString(deviceName));
    settings.sync();
}

bool LocalOnly()
{
    return QSettings(SettingsPath(), QSettings::IniFormat).value("LocalOnly", false).toBool();
}

} // namespace ManagerSettings
