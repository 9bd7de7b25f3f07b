#pragma once

#include "BoxRecorder.h"
#include "CBrowserDlg.h"
#include "CScannerApp.h"
#include "HostPeer.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class QPushButton;

// Writes a 1-bit page (white with a few black lines) as a G4 TIFF.
void WriteBrowserPage(const std::string& path, int width = 120, int height = 160);

// An Invoice Browser on a temporary store, driven by a host over a real loopback connection.
class BrowserTest : public ::testing::Test {
protected:
    static constexpr int32_t kSupplierId = 12;

    void SetUp() override;
    void TearDown() override;

    // Supplier 12's folder under Processed.
    std::string SupplierFolder() const;
    std::string InvoiceFolder(const std::string& invoice) const;
    void AddInvoice(const std::string& invoice, const std::vector<std::string>& pages);

    void OpenBrowser();
    void ConnectHost();
    void Send(const std::string& message);
    // Sends a command that has no answer and waits until done() holds.
    void SendAndWait(const std::string& message, const std::function<bool()>& done);
    // The next message, or "<none>".
    std::string Next(int timeoutMs = 3000);

    // What the browser shows.
    std::vector<std::string> PageNames() const;
    std::vector<std::string> ListRows() const;
    std::vector<std::string> InvoiceRows() const;
    std::string Labels() const;
    std::vector<std::string> FilesIn(const std::string& folder) const;

    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    std::unique_ptr<CScannerApp> m_app;
    std::unique_ptr<CBrowserDlg> m_dlg;
    std::unique_ptr<HostPeer> m_host;
    unsigned m_port = 0;
};
