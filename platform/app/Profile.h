#pragma once

#include <QSettings>

#include <memory>
#include <string>

// The per-user profile of a program: an ini file under the user's configuration folder,
// <organisation>/<executable name>.ini. Window placements live here.
void SetProfileKey(const std::string& organisation);
std::unique_ptr<QSettings> OpenProfile();
