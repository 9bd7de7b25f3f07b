#pragma once

#include "sync/SyncCompleteText.h"

#include "FileIdentity.h"

#include <string>

// Deletes the milk file at fsPath on the listener's receipt, unless it is no longer the file
// zipped or another program has it open; what became of it.
MilkOutcome RemoveMilkFile(const std::string& fsPath, const FileIdentity& zipped);
