#pragma once

#include "app/CScannerApp.h"
#include "BoxRecorder.h"
#include "scanning/CScannerDlg.h"
#include "ScriptedManager.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A source identity as a manager lists it.
TW_IDENTITY MakeSource(const std::string& manufacturer, const std::string& family, const std::string& product);

// A Document Scanner in a temporary program folder (also the current directory) whose
// manager library is the scripted one: the test sets its sources and pages.
class ScannerDlgFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // The manager library the dialog finds beside the program.
    virtual const char* ManagerLibrary() const { return SCRIPTED_MANAGER; }
    void TearDown() override;

    // Suppliers of the fixture: 7 "ACM Acme Feeds", 9 "BRN Brennan Vets".
    void AddSuppliers();
    void OpenDialog();

    void ScriptSources(const std::vector<TW_IDENTITY>& sources, int userSelect = -1);
    // 'D' a document page, 'B' a blank page, 'C' a transfer the source cancels.
    void ScriptPages(const std::string& kinds);
    // The source gives its device up when the batch closes it (see ScriptLostDeviceProc).
    void ScriptLostDevice();
    int Count(TW_UINT16 dat, TW_UINT16 msg) const;

    // Chooses the supplier from the list as the user would, and presses Scan.
    void PressScan(int32_t id);
    // The same, then serves events until the scripted pages have arrived.
    void ScanFor(int32_t id);
    // Ends the batch as its timer does.
    void EndBatch();
    // Waits until the batch stamp of the next batch will differ from the last one.
    static void WaitForNextSecond();

    std::vector<std::string> PagesIn(const std::string& storeFolder, int32_t id) const;
    std::string Stamp() const { return m_dlg->m_batch.m_strBatchTime; }

    TempProgramFolder m_folder;
    BoxRecorder m_boxes;
    std::unique_ptr<CScannerApp> m_app;
    std::unique_ptr<CScannerDlg> m_dlg;

private:
    void* m_manager = nullptr;
    int m_scriptedPages = 0;
    std::string m_documentDib, m_blankDib;
    char m_previousDir[4096] = {};
};
