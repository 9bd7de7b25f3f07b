#include "app/ScannerResources.h"

#include <map>

std::string LoadResourceString(int id)
{
    static const std::map<int, std::string> kStrings = {
        {IDS_ABOUTBOX, "&About Scanner..."},
        // The pane's document strings: frame title, empty filter name and extension.
        {IDR_MAINFRAME, "Sample\n\nSample\n\n\nSample.Document\nSample Document"},
        {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
    };
    const auto it = kStrings.find(id);
    return it == kStrings.end() ? std::string() : it->second;
}
