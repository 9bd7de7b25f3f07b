/*
 * Opens an ini-format QSettings named by the stored organisation and the running executable, so
 * SetProfileKey must come before OpenProfile, whose result the caller owns.
 */
#include "Profile.h"

#include "AppInfo.h"

namespace {
std::string& Organisation()
{
    static std::string organisation;
    return organisation;
}
}

void SetProfileKey(const std::string& organisation)
{
    Organisation() = organisation;
}

std::unique_ptr<QSettings> OpenProfile()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromStdString(Organisation()),
                                       QString::fromStdString(ExecutableName()));
}
