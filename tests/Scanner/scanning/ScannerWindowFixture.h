#pragma once

#include "TempProgramFolder.h"
#include "XvfbDisplay.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

// The real Scanner with its manager, run from a temporary program folder on a private display.
// A test's SetUp adds its own scanner environment to Environment() and hands it to Ready().
class ScannerWindowFixture : public ::testing::Test {
protected:
    // As xdotool matches it: a regular expression.
    static const QString kDialogTitle;
    // A message box is titled with the program's name.
    static const QString kBoxTitle;

    void SetUp() override;
    void TearDown() override;

    QProcessEnvironment Environment() const;
    void Ready(const QProcessEnvironment& env);
    // Ready on SANE's test scanner behind the wrapped backend's fault, remembered in
    // LastScanner.VKN.
    void ReadyOnWrappedScanner(const QString& fault);

    // Accounts mode: the pseudo supplier is chosen at start and Scan is the next control. Starts
    // the program with extra arguments and waits, answering its boxes, until the dialog shows.
    void StartAndOpenTheDialog(const QStringList& arguments, int timeoutMs);

    // The stored pages of every supplier.
    int StoredPages() const;
    // Polls until done, also once more when the program ends; whether done.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs);

    XvfbDisplay m_display;
    TempProgramFolder m_folder;
    QProcess m_process;
    QTemporaryDir m_saneConfig;
};
