/*
 * Makes a temporary folder and points HOME and the XDG variables at paths in it; the subfolders
 * themselves are not created here.
 */
#include "TempHome.h"

#include <QDir>

#include <cstdlib>
#include <utility>
#include <stdexcept>

namespace {
// Variable, folder under the temporary home.
constexpr std::pair<const char*, const char*> kFolders[] = {
    {"XDG_CONFIG_HOME", ".config"},
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_CACHE_HOME", ".cache"},
    {"XDG_STATE_HOME", ".local/state"},
};
}

TempHome::TempHome() : m_dir(QDir::tempPath() + QStringLiteral("/farm_home_XXXXXX"))
{
    // Checked before the first setenv, so a failure leaves the environment unchanged.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary home");
    // setenv, so that child processes inherit the same home.
    ::setenv("HOME", Path().c_str(), 1);
    // An XDG variable that is already set would win over HOME, so each is overwritten.
    for (const auto& [variable, folder] : kFolders)
        ::setenv(variable, (Path() + "/" + folder).c_str(), 1);
}

TempHome::~TempHome() = default;

std::string TempHome::Path() const
{
    return m_dir.path().toStdString();
}
