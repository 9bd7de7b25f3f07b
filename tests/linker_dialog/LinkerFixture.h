#pragma once

#include "BoxRecorder.h"
#include "CLinkerDlg.h"
#include "CScannerApp.h"
#include "FreePort.h"
#include "HostPeer.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Writes a small 1-bit page as a G4 TIFF.
void WriteTestPage(const std::string& path, int width = 120, int height = 160);

// An Invoice Linker on a temporary store, driven by a host over a real loopback connection.
class LinkerTest : public ::testing::Test {
protected:
    static constexpr int32_t kSupplierId = 42;

    void SetUp() override;
    void TearDown() override;

    // Page files in supplier 42's folder under Unprocessed.
    std::string UnprocessedFolder() const;
    std::string ProcessedFolder() const;
    void AddPages(const std::vector<std::string>& names);

    void OpenLinker();
    void ConnectHost();
    void Send(const std::string& message);
    // The next message, or "<none>".
    std::string Next(int timeoutMs = 3000);
    // Messages until (and including) the first that starts with prefix.
    std::vector<std::string> Until(const std::string& prefix, int timeoutMs = 3000);
    // Whatever arrives within a short while.
    std::vector<std::string> Drain(int ms = 150);

    std::vector<std::string> FilesIn(const std::string& folder) const;

    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    std::unique_ptr<CScannerApp> m_app;
    std::unique_ptr<CLinkerDlg> m_dlg;
    std::unique_ptr<HostPeer> m_host;
    unsigned m_port = 0;
};
