#pragma once

#include "BoxRecorder.h"
#include "SyncListenerProcess.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <memory>
#include <string>

class CMobile_VantryDlg;

// A sync dialog in a program folder of its own: the timeouts file, the program's own executable
// (for its version), the parlour settings in the application object, and the reference listener.
// Tests that use the fixed sync ports call RequireIsolatedNetwork first.
class SyncDialogFixture : public ::testing::Test {
protected:
    SyncDialogFixture();
    // The program folder's name begins with folderName.
    explicit SyncDialogFixture(const QString& folderName);
    ~SyncDialogFixture() override;

    // Skips the test, saying why, where no network namespace can be had.
    void RequireIsolatedNetwork();

    // Short state intervals and small retry counts; a test changes entries before MakeDialog.
    std::map<std::string, std::string> m_timeouts;
    void WriteTimeouts() const;
    // Copies the built program into the folder, where the identification reads its version.
    void InstallProgram() const;
    void WriteLookupSettings(const std::string& baseAddress, const std::string& key) const;
    // Writes the timeouts and builds the dialog (its constructor reads them).
    CMobile_VantryDlg& MakeDialog();

    void StartListener(const std::string& scenario);
    void StartLookup(const QStringList& arguments);

    // Presses "Sync Dataset" and serves events until the sync has ended or timeoutMs passed;
    // the operation line then. The waits are generous, for a loaded machine; a passing run ends
    // as soon as the sync does.
    std::string RunSync(int timeoutMs = 60000);
    // Presses the one button, as the user does.
    void ClickSync();
    bool WaitUntilSyncEnds(int timeoutMs);
    std::string OperationText() const;
    std::string StatusText() const;
    std::string ButtonText() const;
    // The listener's verdict ("PASS" or why not).
    std::string ListenerVerdict(int timeoutMs = 60000);

    // The identification this fixture's settings give, with 3G as given.
    std::string Identify(const std::string& datasetField, const std::string& threeG) const;

    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    std::unique_ptr<CMobile_VantryDlg> m_dialog;
    SyncListenerProcess m_listener;
    LookupServerProcess m_lookup;
};
