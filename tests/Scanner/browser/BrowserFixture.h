#pragma once

#include "browser/CBrowserDlg.h"
#include "HostDialogTest.h"

#include <memory>
#include <string>
#include <vector>

class QPushButton;

// An Invoice Browser on a temporary store, driven by a host over a real loopback connection.
class BrowserTest : public HostDialogTest {
protected:
    static constexpr int32_t kSupplierId = 12;

    BrowserTest() : HostDialogTest(kSupplierId) {}
    void TearDown() override;

    // Supplier 12's folder under Processed.
    std::string SupplierFolder() const;
    std::string InvoiceFolder(const std::string& invoice) const;
    void AddInvoice(const std::string& invoice, const std::vector<std::string>& pages);

    void OpenBrowser();
    // Sends a command that has no answer and waits until done() holds.
    void SendAndWait(const std::string& message, const std::function<bool()>& done);

    // What the browser shows.
    std::vector<std::string> PageNames() const;
    std::vector<std::string> ListRows() const;
    std::vector<std::string> InvoiceRows() const;
    std::string Labels() const;
    std::unique_ptr<CBrowserDlg> m_dlg;
};
