#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A private X server for process-level tests of real windows; gone with the object.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();

    bool IsRunning() const { return !m_display.isEmpty(); }
    // ":N"
    QString Display() const { return m_display; }
    // The environment for a program that should show its windows on this display.
    QProcessEnvironment Environment() const;

    // Gives the keyboard focus to the first visible window titled exactly title and presses key
    // (an xdotool key name such as "Return"); false when no such window is shown.
    bool PressKey(const QString& title, const QString& key) const;
    // Whether a window titled exactly title is shown.
    bool ShowsWindow(const QString& title) const;
    // Saves the whole screen as a PNG.
    bool Screenshot(const QString& path) const;

private:
    void TryDisplay(int number);
    void Stop();
    // The first visible window titled exactly title; empty when there is none.
    QString FindWindow(const QString& title) const;

    QProcess m_server;
    QString m_display;
};
