#pragma once

#include "linker/CLinkerDlg.h"
#include "FreePort.h"
#include "HostDialogTest.h"

#include <memory>
#include <string>
#include <vector>

// An Invoice Linker on a temporary store, driven by a host over a real loopback connection.
class LinkerTest : public HostDialogTest {
protected:
    static constexpr int32_t kSupplierId = 42;

    LinkerTest() : HostDialogTest(kSupplierId) {}
    void TearDown() override;

    // Page files in supplier 42's folder under Unprocessed.
    std::string UnprocessedFolder() const;
    std::string ProcessedFolder() const;
    void AddPages(const std::vector<std::string>& names);

    void OpenLinker();
    // Messages until (and including) the first that starts with prefix.
    std::vector<std::string> Until(const std::string& prefix, int timeoutMs = 60000);
    // Whatever arrives within a short while.
    std::vector<std::string> Drain(int ms = 150);

    std::unique_ptr<CLinkerDlg> m_dlg;
};
