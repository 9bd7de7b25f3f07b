#pragma once

#include "suppliers/Supplier.h"

#include <cstdint>
#include <fstream>
#include <string>

// The application object: options, configuration, the supplier list and the document-store
// folders for the life of the process. Plain members only: it outlives QApplication.
class CScannerApp {
public:
    // Becomes the current application object, as the framework's application constructor does.
    CScannerApp();
    ~CScannerApp();
    CScannerApp(const CScannerApp&) = delete;
    CScannerApp& operator=(const CScannerApp&) = delete;

    // The whole visible life of the program: options, configuration, suppliers, the role dialog.
    // argumentText is the command line without the program name. Always false, as the
    // framework's InitInstance that never enters its own message loop.
    bool InitInstance(const std::string& argumentText);

    // Looks for "-<key>:value" in commandLine; leaves a number in m_nOptionValue or a text
    // in m_strOptionValue; true when a value was found.
    bool GetOption(std::string commandLine, std::string key, bool asString);

    // Computes the document store's three folders (nothing is created).
    void InitFolders();
    // The -N sub-folder of the store, or empty text without -N.
    std::string GetUserScanDir() const;
    // Fills m_suppliers; true when the list was read.
    bool LoadSuppliers();
    // Any screen besides the primary one.
    void CheckMonitors();
    // The host takes Scanner for running while the -K file exists; the application object's end
    // removes it too.
    void RemoveLockFile();

    std::string GetManufacturer() const { return m_strManufacturer; }
    void SetManufacturer(const std::string& text) { m_strManufacturer = text; }
    std::string GetProduct() const { return m_strProduct; }
    void SetProduct(const std::string& text) { m_strProduct = text; }
    std::string GetUserFolderName() const { return m_strUserFolder; }
    std::string GetProcessedDir() const { return m_strProcessedDir; }
    std::string GetUnprocessedDir() const { return m_strUnprocessedDir; }
    std::string GetBlanksDir() const { return m_strBlanksDir; }
    std::string GetLockFilePath() const { return m_strLockFile; }

    bool m_bSecondMonitor = false;
    std::string m_strDbPath;
    SupplierMap m_suppliers;
    bool m_bHostMode = false;
    bool m_bAccountsMode = false;
    int32_t m_nPort = 0;
    bool m_bSimplex = false;
    int32_t m_nScanning = 0;
    int32_t m_nOptionValue = 0;
    std::string m_strOptionValue;
    std::string m_strManufacturer;
    std::string m_strProduct;
    std::string m_strUserFolder;
    std::string m_strProcessedDir;
    std::string m_strUnprocessedDir;
    std::string m_strBlanksDir;
    std::string m_strLockFile;
    bool m_bMaximise = false;
    std::ofstream m_lockStream;
    bool m_bLockWritten = false;

private:
    void ReadOptions(const std::string& argumentText);
    void RunRoleDialog(const std::string& argumentText);
};

// The one application object of the process.
extern CScannerApp theApp;
// The current application object: the last one constructed that still lives (theApp in the
// program; tests make their own).
CScannerApp& GetScannerApp();
