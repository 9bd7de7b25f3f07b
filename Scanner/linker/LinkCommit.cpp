/*
 * Prepares the folder chain that an invoice's scans go into and commits the linked pages.
 * MakeInvoiceFolder stops at the first level that fails and hands that path back for the caller to
 * report; CommitLinkedPages takes the target folder as a plain string and uses it only when
 * moving.
 */
#include "linker/LinkCommit.h"

#include "app/CScannerApp.h"
#include "store/DocumentStore.h"
#include "store/DueDate.h"
#include "FileOps.h"
#include "suppliers/Supplier.h"

std::string FolderMissingMessage(const std::string& path)
{
    return path + " does not exist. Cannot link scans to invoice";
}

InvoiceFolder MakeInvoiceFolder(const CScannerApp& app, const Supplier& supplier, const std::string& invoiceId)
{
    const std::string missingStoreFolder = CreateStoreFolders(app, app.GetProcessedDir());
    // A failure among the store folders asks for the plain box, while the supplier and invoice
    // levels below ask for the exclamation box.
    if (!missingStoreFolder.empty())
        return {{}, missingStoreFolder, BoxIcon::Plain};

    std::string supplierFolder = FindSupplierFolder(app.GetProcessedDir(), supplier.NAID);
    if (supplierFolder.empty()) {
        supplierFolder = NewSupplierFolderPath(app.GetProcessedDir(), supplier);
        if (!CreateFolder(supplierFolder))
            return {{}, supplierFolder, BoxIcon::Exclamation};
    }
    const std::string invoiceFolder = supplierFolder + "/" + invoiceId;
    if (!CreateFolder(invoiceFolder))
        return {{}, invoiceFolder, BoxIcon::Exclamation};
    return {invoiceFolder, {}, BoxIcon::Plain};
}

CommitOutcome CommitLinkedPages(const std::vector<std::string>& linkedPaths, const std::string& targetFolder,
                                bool move, bool computeDueDate, std::time_t now)
{
    CommitOutcome outcome;
    std::vector<std::string> names;
    for (const std::string& path : linkedPaths) {
        const std::string name = FileNameOf(path);
        if (name.empty())
            continue;
        if (move)
            MoveNoReplace(path, targetFolder + "/" + name);
        // The name is kept whatever became of the move, so the due date is worked out from the
        // same pages that are counted.
        names.push_back(name);
        ++outcome.linked;
    }
    if (computeDueDate) {
        DueDateResult due = ComputeDueDate(names, now);
        outcome.dueDate = std::move(due.dueDate);
        outcome.impossibleName = std::move(due.impossibleName);
    }
    return outcome;
}
