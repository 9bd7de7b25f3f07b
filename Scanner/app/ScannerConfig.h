#pragma once

#include <string>

class CScannerApp;

// Scanner.Vkn in the program folder: the database path, the whole file up to its first NUL.
// True in accounts mode without reading anything; false when the file cannot be read.
bool ReadScannerConfig(CScannerApp& app);

// LastScanner.VKN in the current directory: MANUFACTURER= and PRODUCT= lines.
void ReadLastScanner(CScannerApp& app);

// Creates the -K lock file and holds it open; its text stays buffered until the exit.
void CreateLockFile(CScannerApp& app);
