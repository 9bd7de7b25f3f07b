#pragma once

#include <QTemporaryDir>

#include <string>

// A throw-away home for the whole test process: HOME and the XDG folders point into it while the
// object lives, so nothing a test (or a program it starts) saves per user reaches the real
// profile. Made before anything reads those variables.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::string Path() const;

private:
    QTemporaryDir m_dir;
};
