#pragma once

#include "TempProgramFolder.h"
#include "XvfbDisplay.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

// The built Scanner copied into a temporary program folder and run there on a private display.
class ScannerProcess : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the program into a sub-folder of the temporary folder and runs it from there.
    void InstallInto(const std::string& relativeFolder);
    void Start(const QStringList& args);
    // Presses Enter on each message box until the program ends.
    bool AnswerBoxesUntilExit();
    bool WaitForFile(const QString& path);
    static long long SizeOf(const QString& path);

    XvfbDisplay m_display;
    TempProgramFolder m_folder;
    QProcess m_process;
    QString m_exe;
    QString m_lock;
};
