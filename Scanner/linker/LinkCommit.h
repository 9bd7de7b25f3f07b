#pragma once

#include "MessageBox.h"

#include <ctime>
#include <string>
#include <vector>

class CScannerApp;
struct Supplier;

// Committing a link: the invoice folder under Processed, moving the linked pages into it, and the
// due date of a pre-commit.

inline constexpr const char* kNoInvoiceIdMessage = "No Invoice ID to link documents to";
inline constexpr const char* kNoDocumentsSelectedMessage =
    "There are no documents selected to be linked to the invoice.";
inline constexpr const char* kLinkCompleteMessage = "LINK_COMPLETE";

// "<path> does not exist. Cannot link scans to invoice"
std::string FolderMissingMessage(const std::string& path);

struct InvoiceFolder {
    std::string path;      // the invoice folder, when every folder exists
    std::string missing;   // otherwise the first folder that could not be made
    BoxIcon icon = BoxIcon::Plain;  // the box that reports it
};

// Makes sure of Scanned Documents, the -N sub-folder, Processed, the supplier's folder there (an
// existing "<id>-*" folder, else "<id>-<folder name>") and the invoice folder in it, one level at a
// time. The invoice id must have passed IsValidInvoiceId.
InvoiceFolder MakeInvoiceFolder(const CScannerApp& app, const Supplier& supplier, const std::string& invoiceId);

struct CommitOutcome {
    int linked = 0;              // linked pages with a file name, moved or not
    std::string dueDate;         // DDMMYYYY when asked for and every page date is possible
    std::string impossibleName;  // a page whose name holds an impossible date: the pre-commit stops
};

// The linked pages' part of a commit. With move, each page goes into targetFolder under its own
// name, never over an existing file: a page that cannot move stays where it is and still counts.
// With computeDueDate, the due date of the pages (today when none is dated). A path without a file
// name is passed over and not counted.
CommitOutcome CommitLinkedPages(const std::vector<std::string>& linkedPaths, const std::string& targetFolder,
                                bool move, bool computeDueDate, std::time_t now);
