#pragma once

#include "TempProgramFolder.h"
#include "XvfbDisplay.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The titles of the setup and main dialogs, and of the program's message boxes.
inline const QString kMain = QStringLiteral("Corvane - Vantry - V11.5.300");
inline const QString kBox = QStringLiteral("Remote_Vantry");

// The built Remote_Vantry copied into a temporary program folder and run there on a private
// display, with a private runtime folder for its single-instance lock (this test process uses the
// same one, so it can probe the lock).
class VantryProcess : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A usable Vantry.Vkn and a sound Parlour_Timeouts.vkn.
    void WriteSoundFiles();
    // Starts the program copy (or another program) with arguments; the started process.
    QProcess& Start(const QStringList& args, const QString& program = {});
    // Whether a visible window with exactly this title shows up within the time.
    bool WaitForWindow(const QString& title, int timeoutMs = 60000) const;
    // Presses key on the window titled title until the process ends; whether it ended.
    bool AnswerUntilExit(QProcess& process, const QString& title, const QString& key = QStringLiteral("Return"));
    // Runs xdotool on the display; whether it succeeded. Its output goes to output when given.
    bool Xdotool(const QStringList& args, QString* output = nullptr) const;
    // The id of the first visible window with exactly this title, or empty.
    QString FindWindow(const QString& title) const;

    XvfbDisplay m_display;
    TempProgramFolder m_folder;
    QTemporaryDir m_runtime;
    std::string m_oldRuntime;
    QString m_exe;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// A settings file with its checksum line.
std::string SettingsFile(const std::string& lines);
// Timeouts for every state and retry count.
std::string SoundTimeouts();
