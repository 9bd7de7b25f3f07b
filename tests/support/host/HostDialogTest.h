#pragma once

#include "BoxRecorder.h"
#include "app/CScannerApp.h"
#include "HostPeer.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Writes a small 1-bit page (white paper with a few lines of "text" in its upper half) as a G4 TIFF.
void WriteTestPage(const std::string& path, int width = 120, int height = 160);

// A host-driven role dialog's test: a temporary program folder, an application object with two
// suppliers (the one under test is "OBR01 O'Brien & Sons Ltd.", folder name "OBrien  Sons Ltd",
// and 7 "GRE01 Green Valley"), message boxes recorded, and a host on a real loopback connection.
class HostDialogTest : public ::testing::Test {
protected:
    explicit HostDialogTest(int32_t supplierId) : m_supplierId(supplierId) {}

    void SetUp() override;
    void TearDown() override;

    // "<id>-OBrien  Sons Ltd"
    std::string SupplierFolderName() const;

    void ConnectHost();
    void Send(const std::string& message);
    // The next message, or "<none>".
    std::string Next(int timeoutMs = 60000);
    std::vector<std::string> FilesIn(const std::string& folder) const;

    const int32_t m_supplierId;
    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    std::unique_ptr<CScannerApp> m_app;
    std::unique_ptr<HostPeer> m_host;
    unsigned m_port = 0;
};
